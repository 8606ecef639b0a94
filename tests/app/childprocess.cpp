/*
 * Runs test scenarios in a second process of the same program and collects what they print.
 * runScenario starts the child and waits; in the child, runScenarioIfAsked recognises the
 * arguments, sets up the application and runs the scenario, whose standard output becomes the
 * lines of the ChildRun. The scenario needs its own process because the code under test ends the
 * process it runs in.
 */
#include "tests/app/childprocess.h"

#include "sistemas/abm/ensayosapplication.h"
#include "sistemas/abm/formmain.h"
#include "tests/app/formaccess.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

ChildRun runScenario(const QString& name, const QStringList& arguments, int timeoutMs)
{
    QProcess child;
    // The child's error output goes to this process's own, so it is seen in the test log and does
    // not mix with the reported lines.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--scenario"), name} + arguments);
    ChildRun run;
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished)
        child.kill();
    // A child that crashed has no exit code of its own, so it gives -1.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // Carriage returns go first, so "a\r\nb\r\n" gives the two lines "a" and "b". Empty lines are
    // dropped.
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).remove(QLatin1Char('\r'));
    run.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

void report(const QString& line)
{
    // Flushed line by line, so what was reported is not lost when the process ends abruptly.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void runScenarioIfAsked(int argc, char** argv, const std::map<QString, Scenario>& scenarios)
{
    // Needs at least the program, "--scenario" and a name; with anything else main() carries on as
    // usual.
    if (argc < 3 || QByteArray(argv[1]) != "--scenario")
        return;
    const QString name = QString::fromLocal8Bit(argv[2]);
    QStringList arguments;
    for (int i = 3; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A count of 1 shows the application only the program's name, so it does not take the
    // scenario's arguments for its own options.
    int appArgc = 1;
    EnsayosApplication app(appArgc, argv);
    setMessageBoxHandler([](MessageIcon icon, const QString& title, const QString& text) {
        // A line break in a box shows as "\\n": one box, one line of the report.
        report(QStringLiteral("%1|%2|%3|%4")
                   .arg(icon == MessageIcon::Stop ? "stop" : "info", title, QString(text).replace('\n', "\\n"),
                        findWindow(QStringLiteral("form_main")) ? "window" : "no window"));
    });
    const auto scenario = scenarios.find(name);
    // Exit code 98 marks an unknown name, apart from the 99 of a scenario that came back.
    if (scenario == scenarios.end()) {
        report(QStringLiteral("no scenario ") + name);
        std::exit(98);
    }
    scenario->second(arguments);
    std::fflush(stdout);
    std::exit(99);
}

void whenWindowShown(std::function<void()> action)
{
    // Looks again every 10 ms, handing the action on to the next timer, which is why the lambda is
    // mutable. It has no limit of its own: if the window never becomes active, the time limit of
    // runScenario ends the wait.
    QTimer::singleShot(10, [action = std::move(action)]() mutable {
        FormMain* form = findWindow(QStringLiteral("form_main"));
        if (form && form->isVisible() && form->isActiveWindow())
            action();
        else
            whenWindowShown(std::move(action));
    });
}
