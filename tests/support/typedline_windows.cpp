#include "tests/support/typedline.h"

#include <QProcess>

QString quotedForShell(QString word) { return QLatin1Char('"') + word + QLatin1Char('"'); }

void setPromptLine(QProcess& shell, const QString& line)
{
    // cmd.exe reads its command line itself: no quoting may come between.
    shell.setProgram(QStringLiteral("cmd.exe"));
    shell.setNativeArguments(QStringLiteral("/c ") + line);
}

const bool kEchoKeepsTheBlankBeforeAPipe = true;
