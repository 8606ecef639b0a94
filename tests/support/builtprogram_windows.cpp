#include "tests/support/builtprogram.h"

#include <QDir>

QString builtProgram(const char* path)
{
    const QString program = QString::fromUtf8(path);
    if (program.startsWith(QLatin1Char('/')))
        return QDir::toNativeSeparators(QStringLiteral("Z:") + program);
    return program;
}
