#include "sistemas/abm/errorreport.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/app/errorlog.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
#include "tests/app/startupsteps.h"
#include "tests/support/closedport.h"
#include "tests/support/gridaccess.h"
#include "tests/support/testdb.h"
#include "ui/grid/gridensayos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

namespace {

const std::map<QString, Scenario> kScenarios = {
    {"start",
     [](const QStringList& arguments) {
         StartupSettings s = fixtureSettings();
         if (!arguments.isEmpty())
             s.ServerPort = arguments[0].toUInt();
         // User and password are replaced only as a pair. With no arguments the fixture's settings
         // stand, with one only the port changes, and a second without a third is ignored.
         if (arguments.size() >= 3) {
             s.ServerUser = arguments[1].toStdString();
             s.ServerPassword = arguments[2].toStdString();
         }
         MAIN(s);
     }},
    {"salir",
     [](const QStringList&) {
         whenWindowShown([] {
             // Taken before the click, while the window is still there. The focus name is left
             // empty when no widget has the focus, which avoids reading through a null pointer.
             report(QStringLiteral("title=%1 focus=%2 rows=%3 assays=%4")
                        .arg(form().windowTitle(),
                             QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())
                        .arg(form().grid()->itemCount())
                        .arg(qobject_cast<QComboBox*>(form().control("cb_ensayo"))->count()));
             clickOn("bt_salir");
             // Printed only if the click hands control back. The parent takes this line, like
             // "search returned" and "export returned" further down, as proof that the program did
             // not end at the click.
             report("still running");
         });
         MAIN(fixtureSettings());
     }},
    {"close",
     [](const QStringList&) {
         whenWindowShown([] {
             form().close();
             report("still running");
         });
         MAIN(fixtureSettings());
     }},
    {"salirDuringASearch",
     [](const QStringList&) {
         whenWindowShown([] {
             typeCode();
             // Waits in the queue until the search shows its grid.
             QTimer::singleShot(0, [] {
                 report(QStringLiteral("rows=%1").arg(form().grid()->itemCount()));
                 clickOn("bt_salir");
             });
             // The zero-delay timer is armed before this click so that it can fire from within the
             // search. Armed after it, the timer would have to wait until the search was over.
             clickOn("bt_buscar");
             report("search returned");
         });
         MAIN(fixtureSettings());
     }},
    // "Salir" while the progress window of long work is up: the search held by the other
    // side, or an export to a workbook.
    {"salirDuringAHeldSearch",
     [](const QStringList&) {
         whenWindowShown([] {
             typeCode();
             // The poll starts before the search because the click below does not return while the
             // search is held.
             whenProgressShown([] { clickOn("bt_salir"); });
             clickOn("bt_buscar");
             report("search returned");
         });
         MAIN(fixtureSettings());
     }},
    {"outOfMemory",
     [](const QStringList& arguments) {
         // The parent looks for the log in the folder it passed, so that folder becomes the
         // current one before the program starts.
         QDir::setCurrent(arguments.at(0));
         // Memory does not really run out; the exception is thrown by hand.
         whenWindowShown([] { throw std::bad_alloc(); });
         MAIN(fixtureSettings());
     }},
    {"unexpectedError",
     [](const QStringList& arguments) {
         QDir::setCurrent(arguments.at(0));
         whenWindowShown([] {
             // Three values do not match the width of the grid, which makes addItem raise the
             // "Item size mismatch" error the parent looks for.
             const FieldValue three[3];
             addItem(*form().grid(), three);
         });
         MAIN(fixtureSettings());
     }},
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        // loadFixture returns the error text, so an empty string means success and a failure shows
        // its reason in the test output.
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
    }

    void unreachableServerShowsTwoBoxesAndEnds()
    {
        const ChildRun run = runScenario("start", {QString::number(closedPort())});
        QCOMPARE(run.exitCode, 4);
        // The fixed text first, then the library's reason on a line of its own.
        QCOMPARE(run.lines.size(), 2);
        QCOMPARE(run.lines[0], QStringLiteral("info||ERROR => No se puede conectar con servidor |no window"));
        QVERIFY2(run.lines[1].startsWith("info||ERROR;No connection to server\\nCan't connect to server on "),
                 qPrintable(run.lines[1]));
    }

    void missingDatabaseRightShowsOneBoxAndEnds()
    {
        QCOMPARE(testdb::adminExec("CREATE OR REPLACE USER sin_tarvo@'127.0.0.1' IDENTIFIED BY 'sin-derechos'"),
                 QString());
        const ChildRun run =
            runScenario("start", {QString::number(testdb::serverSettings().port), "sin_tarvo", "sin-derechos"});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.lines, QStringList{"info||ERROR;No se puede conectar con; base de datos|no window"});
    }

    // Start-up's steps after the connect take its cancel too (the program's end during
    // start-up): the catalogue's statement, held here by a lock on its table, ends at the
    // cancel.
    void openingIsCancelledWhileTheCatalogueWaits()
    {
        testdb::TableLock lock(QStringLiteral("ensayos_configuracion"));
        QVERIFY(lock.held());
        Cancellation cancellation;
        QElapsedTimer clock;
        clock.start();
        // Should the cancel not reach the statement, the lock still goes in the end.
        std::atomic<bool> opened = false;
        std::thread cancel([&] {
            QThread::msleep(700);
            cancellation.cancel();
            for (int waited = 0; waited < 4000 && !opened; waited += 50)
                QThread::msleep(50);
            lock.release();
        });
        DbSession session;
        const Outcome<std::vector<CatalogEntry>, OpeningFailure> opening =
            openSession(session, fixtureSettings(), &cancellation);
        const qint64 took = clock.elapsed();
        opened = true;
        cancel.join();
        QVERIFY(!opening);
        QCOMPARE(opening.error().step, OpeningFailure::Step::Catalogue);
        QCOMPARE(opening.error().session.kind, SessionFailure::Kind::Cancelled);
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    }

    void windowOpensWithoutSearchingThenSalirEnds()
    {
        const ChildRun run = runScenario("salir");
        QCOMPARE(run.exitCode, 0);
        // A second line would be "still running" or a message box.
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        // rows=0 shows that opening the window searched for nothing. The number of assays is left
        // open, and only zero is refused below.
        QVERIFY2(run.lines[0].startsWith("title=Ensayos focus=cb_ensayo rows=0 assays="), qPrintable(run.lines[0]));
        QVERIFY(!run.lines[0].endsWith("assays=0"));
    }

    void closeRequestEndsAtOnce()
    {
        const ChildRun run = runScenario("close");
        QCOMPARE(run.exitCode, 0);
        // The scenario reports nothing before it closes the window, so any line at all means the
        // program went on or showed a box.
        QCOMPARE(run.lines, QStringList());
    }

    void salirDuringASearchEndsThere()
    {
        const ChildRun run = runScenario("salirDuringASearch");
        QCOMPARE(run.exitCode, 0);
        // The number of rows does not matter here; a second line would mean that the search
        // returned after "Salir" or that a box came up.
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        QVERIFY2(run.lines[0].startsWith("rows="), qPrintable(run.lines.join(';')));
    }

    // Every orderly end says goodbye to the server, so its log and its count of aborted
    // clients keep to real trouble; a statement that was running is ended there.
    void everyEndSaysGoodbyeToTheServer_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("exitCode");
        const QString port = QString::number(testdb::serverSettings().port);
        QTest::newRow("Salir") << "salir" << QStringList() << false << 0;
        QTest::newRow("the window closed") << "close" << QStringList() << false << 0;
        QTest::newRow("Salir during a search") << "salirDuringAHeldSearch" << QStringList() << true << 0;
        QTest::newRow("the end of a failed start-up")
            << "start" << QStringList{port, "sin_tarvo", "sin-derechos"} << false << 4;
    }
    void everyEndSaysGoodbyeToTheServer()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, arguments);
        QFETCH(bool, held);
        QFETCH(int, exitCode);
        QCOMPARE(testdb::adminExec("CREATE OR REPLACE USER sin_tarvo@'127.0.0.1' IDENTIFIED BY 'sin-derechos'"),
                 QString());
        const auto aborted = [] {
            return testdb::adminValue("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                      "WHERE VARIABLE_NAME = 'ABORTED_CLIENTS'");
        };
        const QString before = aborted();
        QVERIFY(!before.isEmpty());
        std::optional<testdb::TableLock> lock;
        if (held)
            lock.emplace(QStringLiteral("ensayos_ingresos"));
        const ChildRun run = runScenario(scenario, arguments);
        lock.reset();
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(!run.lines.contains("search returned"), qPrintable(run.lines.join(';')));
        QCOMPARE(aborted(), before);
        // The server ends a thread after its goodbye arrives, on its own time.
        QTRY_COMPARE_WITH_TIMEOUT(testdb::adminValue("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                                     "USER = 'usuario_sistemas'"),
                                  QStringLiteral("0"), 3000);
    }

    void unexpectedErrorIsLoggedShownAndEnds()
    {
        QTemporaryDir dir;
        const ChildRun run = runScenario("unexpectedError", {dir.path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.lines.isEmpty(), "no message box");
        QVERIFY2(
            run.lines[0].startsWith("stop|Error de Programa|Grid.AddItem: Item size mismatch. Program Terminated."),
            qPrintable(run.lines[0]));
        // The error was raised in the program's own code, so the box lists the calls that led to
        // it.
        QVERIFY(run.lines.join('\n').contains("Llamado desde: "));
        QFile log(dir.filePath("ErrorLog.htm"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(log.readAll());
        QVERIFY(html.contains("<h1>"));
        QVERIFY(html.contains("Grid.AddItem: Item size mismatch. Program Terminated."));
        // The entry describes the error and where it ran, but must not carry the server's
        // password.
        QVERIFY(!html.contains(QString::fromUtf8(fixtureSettings().ServerPassword.c_str())));
    }

    // The installed program starts in a folder its user may not write: the entry goes to
    // the user's own data folder, and the box says where. On Linux as a user of the
    // test's own, since root writes anywhere; under Wine, whose user writes anywhere too,
    // a folder where the log would go keeps it out of the current folder all the same.
    void anEntryTheCurrentFolderRefusesGoesToTheUsersDataFolder()
    {
        QTemporaryDir start;
        QString shown;
        QString log;
        std::shared_ptr<void> made;
        runWhereTheCurrentFolderRefusesTheLog(start.path(), shown, log, made);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(shown.startsWith("stop|Error de Programa|Grid.AddItem: Item size mismatch."), qPrintable(shown));
        QVERIFY2(shown.contains(QString::fromUtf8("La carpeta actual no admite escritura: este error qued\u00f3 "
                                                  "anotado en \u00ab") +
                                log + QString::fromUtf8("\u00bb.")),
                 qPrintable(shown));
        QFile entry(log);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("Grid.AddItem: Item size mismatch. Program Terminated."));
        entry.remove();
    }

    // An error that does not come from the program's own code has no chain of calls
    // from where it happened: the report says so rather than list the handler's.
    void anErrorFromOutsideSaysItsCallsAreUnknown()
    {
        QTemporaryDir dir;
        const ChildRun run = runScenario("outOfMemory", {dir.path()});
        QCOMPARE(run.exitCode, 0);
        const QString shown = run.lines.join('\n');
        QVERIFY2(shown.startsWith("stop|Error de Programa|std::bad_alloc"), qPrintable(shown));
        QVERIFY2(shown.contains("No se conoce la cadena de llamadas de este error."), qPrintable(shown));
        // Listing any calls here would mislead, as they would be the handler's.
        QVERIFY2(!shown.contains("Llamado desde: "), qPrintable(shown));
    }

    void errorLogPutsTheNewestEntryFirstAndEscapes()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("ErrorLog.htm").toStdString();
        QVERIFY(appendErrorLog(path, "primero", "a()\n"));
        QVERIFY(appendErrorLog(path, "segundo <b>&\"", "std::vector<int> f()\n"));
        QFile log(QString::fromStdString(path));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(log.readAll());
        QCOMPARE(html.count("<h1>"), 1);
        const auto second = html.indexOf("segundo &lt;b&gt;&amp;&quot;");
        QVERIFY(second > 0);
        QVERIFY(second < html.indexOf("primero"));
        QVERIFY(html.contains("std::vector&lt;int&gt; f()"));
        for (const char* label : {"Aplicaci\u00f3n:", "Fecha:", "Hora:", "Equipo:", "Usuario:", "Error:", "Llamadas:"})
            QVERIFY2(html.contains(QString::fromUtf8(label)), label);
        QVERIFY(html.trimmed().endsWith("</html>"));
        checkTheLogIsTheUsersAlone(log);
    }
};

int main(int argc, char** argv)
{
    // Has to come before the application object below: a scenario runs the windowed program, which
    // needs a QApplication, and Qt allows one application object per process.
    runScenarioIfAsked(argc, argv, kScenarios);
    // The testing side shows no windows, so the core application is enough for its child processes
    // and timed waits.
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
