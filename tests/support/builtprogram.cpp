/*
 * Returns the build path unchanged, except that on Windows one starting with a slash gets a drive:
 * "/b/app" becomes "Z:\b\app".
 */
#include "tests/support/builtprogram.h"

#include <QDir>

QString builtProgram(const char* path)
{
    const QString program = QString::fromUtf8(path);
#ifdef _WIN32
    if (program.startsWith(QLatin1Char('/')))
        return QDir::toNativeSeparators(QStringLiteral("Z:") + program);
#endif
    return program;
}
