#include "tests/support/typedline.h"

#include <QProcess>
#include <QStringList>

TypedRun runTypedLine(QString line, const QString& program, const QStringList& arguments)
{
    QStringList command{quotedForShell(program)};
    for (const QString& argument : arguments)
        command << quotedForShell(argument);
    line.replace(QStringLiteral("{ensayos}"), command.join(QLatin1Char(' ')));
    QProcess shell;
    setPromptLine(shell, line);
    shell.start();
    TypedRun run;
    if (!shell.waitForFinished(60000)) {
        shell.kill();
        shell.waitForFinished();
        return run;
    }
    run.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    run.out = QString::fromUtf8(shell.readAllStandardOutput()).remove(QLatin1Char('\r'));
    run.err = QString::fromUtf8(shell.readAllStandardError()).remove(QLatin1Char('\r'));
    return run;
}
