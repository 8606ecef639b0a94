#include "sistemas/abm/errorreport.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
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

#ifndef _WIN32
#include "tests/support/coredump.h"
#include "tests/support/localusers.h"

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

FormMain& form() { return *findWindow("form_main"); }

QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(form().control(name)); }

void typeCode() { qobject_cast<QLineEdit*>(form().control("txt_clave"))->setText(kAccessCode); }

// Runs `action` once the progress window of long work is on screen.
void whenProgressShown(std::function<void()> action)
{
    QTimer::singleShot(20, [action = std::move(action)]() mutable {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("form_progreso") && window->isVisible()) {
                action();
                return;
            }
        whenProgressShown(std::move(action));
    });
}

// A click as the user gives it: through the event system, so that what filters input sees it.
void clickOn(const char* name)
{
    QPushButton* b = button(name);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

const std::map<QString, Scenario> kScenarios = {
    {"start",
     [](const QStringList& arguments) {
         StartupSettings s = fixtureSettings();
         if (!arguments.isEmpty())
             s.ServerPort = arguments[0].toUInt();
         if (arguments.size() >= 3) {
             s.ServerUser = arguments[1].toStdString();
             s.ServerPassword = arguments[2].toStdString();
         }
         MAIN(s);
     }},
    {"startVerifying",
     [](const QStringList& arguments) {
         StartupSettings s = fixtureSettings();
         s.ServerTls = TlsMode::Verify;
         s.ServerCaFile = arguments.at(0).toStdString();
         MAIN(s);
     }},
    // The program as it starts from a settings file, up to its window, and with
    // "search" after a search with the access code typed key by key.
    {"fromAFile",
     [](const QStringList& arguments) {
         const bool search = arguments.size() > 1 && arguments[1] == QLatin1String("search");
         whenWindowShown([search] {
             if (search) {
                 QWidget* box = form().control("txt_clave");
                 for (const char* key = kAccessCode; *key; ++key)
                     QTest::keyClick(box, *key);
                 clickOn("bt_buscar");
             }
             report("ready");
         });
         startFromSettings(arguments.at(0).toStdString());
     }},
    {"salir",
     [](const QStringList&) {
         whenWindowShown([] {
             report(QStringLiteral("title=%1 focus=%2 rows=%3 assays=%4")
                        .arg(form().windowTitle(),
                             QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())
                        .arg(form().grid()->itemCount())
                        .arg(qobject_cast<QComboBox*>(form().control("cb_ensayo"))->count()));
             clickOn("bt_salir");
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
             clickOn("bt_buscar");
             report("search returned");
         });
         MAIN(fixtureSettings());
     }},
    // The server does not answer: the window still paints, only "Salir" gets through,
    // and it ends the program at once.
    {"salirWhileTheServerIsSilent",
     [](const QStringList&) {
         whenWindowShown([] {
             typeCode();
             report("ready");
             // The other side pauses the server now.
             QTimer::singleShot(500, [] {
                 QTimer::singleShot(300, [] {
                     clickOn("bt_buscar");  // a second search may not start meanwhile
                     report(QStringLiteral("salir at %1").arg(QDateTime::currentMSecsSinceEpoch()));
                     clickOn("bt_salir");
                     report("still running");
                 });
                 clickOn("bt_buscar");
                 report("search returned");
             });
         });
         MAIN(fixtureSettings());
     }},
    // "Salir" while the progress window of long work is up: the search held by the other
    // side, or an export to a workbook.
    {"salirDuringAHeldSearch",
     [](const QStringList&) {
         whenWindowShown([] {
             typeCode();
             whenProgressShown([] { clickOn("bt_salir"); });
             clickOn("bt_buscar");
             report("search returned");
         });
         MAIN(fixtureSettings());
     }},
    {"salirDuringAnExport",
     [](const QStringList& arguments) {
         for (const char* variable : {"TMPDIR", "TMP", "TEMP"})
             qputenv(variable, arguments.at(0).toLocal8Bit());
         // The user's documents, where the workbook goes.
         qputenv("HOME", arguments.at(1).toLocal8Bit());
         qunsetenv("XDG_CONFIG_HOME");
         whenWindowShown([] {
             typeCode();
             qobject_cast<QDateEdit*>(form().control("fechaDesde"))->setDate({2019, 5, 1});
             qobject_cast<QComboBox*>(form().control("cb_ensayo"))->setCurrentIndex(kBigRow - 1);
             report(QStringLiteral("rows=%1").arg(form().grid()->itemCount()));
             whenProgressShown([] { clickOn("bt_salir"); });
             clickOn("bt_planilla");
             report("export returned");
         });
         StartupSettings settings = fixtureSettings();
         settings.SpreadsheetCommand = "true";
         MAIN(settings);
     }},
    {"outOfMemory",
     [](const QStringList& arguments) {
         QDir::setCurrent(arguments.at(0));
         whenWindowShown([] { throw std::bad_alloc(); });
         MAIN(fixtureSettings());
     }},
    {"unexpectedError",
     [](const QStringList& arguments) {
         QDir::setCurrent(arguments.at(0));
         whenWindowShown([] {
             const FieldValue three[3];
             addItem(*form().grid(), three);
         });
         MAIN(fixtureSettings());
     }},
};

#ifndef _WIN32
// The test server's process, to pause it.
pid_t serverPid()
{
    QFile file(qEnvironmentVariable("ENSAYOS_TEST_DB_PIDFILE"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}
#endif

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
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

    // The server's certificate is not one the settings' authority signed: the two boxes
    // of a failed connection, the second naming why.
    void aRefusedCertificateIsAFailedConnection()
    {
#ifdef _WIN32
        QSKIP("the authority is made with openssl on the Linux side");
#endif
        QTemporaryDir dir;
        const QString authority = dir.filePath("otra-ca.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=otra",
                                  "-keyout", dir.filePath("otra-ca-key.pem"), "-out", authority});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        const ChildRun run = runScenario("startVerifying", {authority});
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.lines.size(), 2);
        QCOMPARE(run.lines[0], QStringLiteral("info||ERROR => No se puede conectar con servidor |no window"));
        QVERIFY2(run.lines[1].startsWith("info||ERROR;No connection to server\\n") &&
                     run.lines[1].endsWith("|no window"),
                 qPrintable(run.lines[1]));
    }

    void windowOpensWithoutSearchingThenSalirEnds()
    {
        const ChildRun run = runScenario("salir");
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        QVERIFY2(run.lines[0].startsWith("title=Ensayos focus=cb_ensayo rows=0 assays="), qPrintable(run.lines[0]));
        QVERIFY(!run.lines[0].endsWith("assays=0"));
    }

    void closeRequestEndsAtOnce()
    {
        const ChildRun run = runScenario("close");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList());
    }

    void salirDuringASearchEndsThere()
    {
        const ChildRun run = runScenario("salirDuringASearch");
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.size() == 1, qPrintable(run.lines.join(';')));
        QVERIFY2(run.lines[0].startsWith("rows="), qPrintable(run.lines.join(';')));
    }

    void salirWhileTheServerIsSilentEndsWithinASecond()
    {
#ifdef _WIN32
        QSKIP("the server is paused with a POSIX signal from this side");
#else
        const pid_t server = serverPid();
        QVERIFY2(server > 0, "ENSAYOS_TEST_DB_PIDFILE names no server");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--scenario", "salirWhileTheServerIsSilent"});
        QVERIFY(child.waitForReadyRead(20000));  // "ready": the window is up
        ::kill(server, SIGSTOP);
        const bool finished = child.waitForFinished(20000);
        const qint64 ended = QDateTime::currentMSecsSinceEpoch();
        ::kill(server, SIGCONT);
        QVERIFY(finished);
        ChildRun run;
        run.exitCode = child.exitCode();
        run.lines = QString::fromUtf8(child.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.size() == 2 && run.lines[0] == "ready" && run.lines[1].startsWith("salir at "),
                 qPrintable(run.lines.join(';')));
        const qint64 salir = run.lines[1].mid(9).toLongLong();
        QVERIFY2(ended - salir < 1000, qPrintable(QString::number(ended - salir)));
#endif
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

    // "Salir" while the workbook is being written: what the export wrote goes with it,
    // the workbook begun among the user's documents and the scratch folder of its rows.
    void salirDuringAnExportLeavesNothing()
    {
#ifdef _WIN32
        QSKIP("the folders follow TMPDIR and HOME on the Linux side");
#else
        QCOMPARE(testdb::loadFixture(kBigAssay), QString());
        QTemporaryDir temporary;
        QTemporaryDir home;
        const ChildRun run = runScenario("salirDuringAnExport", {temporary.path(), home.path()}, 120000);
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines == QStringList{QStringLiteral("rows=%1").arg(kBigRows)}, qPrintable(run.lines.join(';')));
        const auto contents = [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        QCOMPARE(contents(temporary.path()), QStringList());
        QCOMPARE(contents(home.filePath("Documents/Ensayos")), QStringList());
        QVERIFY(QFileInfo::exists(home.filePath("Documents/Ensayos")));
#endif
    }

    // A core dump of the running program holds neither the server's password nor the
    // access code in the text the program made of it: their copies live where dumps
    // leave them out, and those on their way were wiped. (The code box itself keeps what
    // was typed in it.)
    void noSecretIsInACoreDump_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("the window up") << false;
        QTest::newRow("after a search") << true;
    }
    void noSecretIsInACoreDump()
    {
#ifdef _WIN32
        QSKIP("core dumps are taken with gdb on the Linux side");
#else
        QFETCH(bool, search);
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        const StartupSettings settings = fixtureSettings();
        const QByteArray password(settings.ServerPassword.c_str());
        QVERIFY(password.size() >= 16);
        QTemporaryDir dir;
        const QString config = dir.filePath("ensayos.ini");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(
            QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nServerPassword=%4\nAccessCodeHash=%5\n")
                .arg(QString::fromStdString(settings.ServerAddress))
                .arg(settings.ServerPort)
                .arg(QString::fromStdString(settings.ServerUser), QString::fromUtf8(password),
                     QString::fromStdString(settings.AccessCodeHash))
                .toUtf8());
        file.close();

        // The test's own environment names the password: the program's does not.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ENSAYOS_TEST_DB_PASSWORD");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--scenario", "fromAFile", config, search ? "search" : "up"});
        QVERIFY(child.waitForReadyRead(30000));
        const QByteArray ready = child.readAll();
        const CoreSearch core =
            searchCoreOf(child.processId(), {{"the password", password}, {"the access code", kAccessCode}});
        child.kill();
        child.waitForFinished();
        // A wrong code's box would come first.
        QCOMPARE(ready.trimmed(), QByteArray("ready"));
        QVERIFY2(core.problem.isEmpty(), qPrintable(core.problem));
        QVERIFY2(core.found.isEmpty(), qPrintable(core.found.join('\n')));
#endif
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
        QVERIFY(run.lines.join('\n').contains("Llamado desde: "));
        QFile log(dir.filePath("ErrorLog.htm"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(log.readAll());
        QVERIFY(html.contains("<h1>"));
        QVERIFY(html.contains("Grid.AddItem: Item size mismatch. Program Terminated."));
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
#ifdef _WIN32
        QVERIFY(QDir(start.path()).mkdir("ErrorLog.htm"));
        log = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                       "/ErrorLog.htm");
        QFile::remove(log);
        const ChildRun run = runScenario("unexpectedError", {start.path()});
        QCOMPARE(run.exitCode, 0);
        shown = run.lines.join('\n');
#else
        const LocalUsers users({"informe"});
        if (!users.problem().isEmpty())
            QFAIL(qPrintable(users.problem()));
        QTemporaryDir home;
        const uid_t uid = users.uid("informe");
        const gid_t gid = users.gid("informe");
        // The start folder stays root's: the user may enter it, not write in it.
        QCOMPARE(::chmod(QFile::encodeName(start.path()).constData(), 0755), 0);
        QCOMPARE(::chown(QFile::encodeName(home.path()).constData(), uid, gid), 0);
        // A runtime folder of the user's own, as a login gives one: without it Qt makes
        // one in the temporary folder, which would outlive the test.
        QVERIFY(QDir(home.path()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::chown(QFile::encodeName(home.filePath("run")).constData(), uid, gid), 0);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath("datos"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        child.setProcessEnvironment(environment);
        child.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(97);
        });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--scenario", "unexpectedError", start.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        shown = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY(!QFile::exists(start.filePath("ErrorLog.htm")));
        QDirIterator logs(home.filePath("datos"), {"ErrorLog.htm"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY2(logs.hasNext(), qPrintable(shown));
        log = logs.next();
#endif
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
#ifndef _WIN32
        QCOMPARE(log.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
    }

    // A link planted where the log goes is replaced, never written through or read.
    void errorLogFollowsNoLink()
    {
#ifdef _WIN32
        QSKIP("links are planted with POSIX means here");
#else
        QTemporaryDir dir;
        const QString secret = dir.filePath("ensayos.ini");
        QFile settings(secret);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("ServerPassword=secreto-de-prueba\n");
        settings.close();
        const QString log = dir.filePath("ErrorLog.htm");
        QVERIFY(QFile::link(secret, log));

        QVERIFY(appendErrorLog(log.toStdString(), "fallo", "f()\n"));
        QVERIFY(!QFileInfo(log).isSymLink());
        QFile written(log);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(!written.readAll().contains("secreto-de-prueba"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray("ServerPassword=secreto-de-prueba\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
#endif
    }
};

int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
