/*
 * Puts the quoted program and its arguments in place of the mark in the line, hands the result to
 * the platform's shell and waits for its exit code and both outputs.
 */
#include "tests/support/typedline.h"

#include <QProcess>
#include <QStringList>

namespace {

QString quotedForShell(QString word)
{
#ifdef _WIN32
    return QLatin1Char('"') + word + QLatin1Char('"');
#else
    // Nothing is special inside bash's single quotes, so a quote in the word closes them, stands
    // escaped and opens them again: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
#endif
}

}  // namespace

TypedRun runTypedLine(QString line, const QString& program, const QStringList& arguments)
{
    QStringList command{quotedForShell(program)};
    for (const QString& argument : arguments)
        command << quotedForShell(argument);
    line.replace(QStringLiteral("{ensayos}"), command.join(QLatin1Char(' ')));
    QProcess shell;
#ifdef _WIN32
    // cmd.exe reads its command line itself: no quoting may come between.
    shell.setProgram(QStringLiteral("cmd.exe"));
    shell.setNativeArguments(QStringLiteral("/c ") + line);
#else
    shell.setProgram(QStringLiteral("bash"));
    shell.setArguments({QStringLiteral("-c"), line});
#endif
    shell.start();
    TypedRun run;
    // A shell that does not start and one that outlives a minute both give the default run: exit
    // code -1 and no text.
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
