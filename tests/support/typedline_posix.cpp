#include "tests/support/typedline.h"

#include <QProcess>

QString quotedForShell(QString word)
{
    return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

void setPromptLine(QProcess& shell, const QString& line)
{
    shell.setProgram(QStringLiteral("bash"));
    shell.setArguments({QStringLiteral("-c"), line});
}

const bool kEchoKeepsTheBlankBeforeAPipe = false;
