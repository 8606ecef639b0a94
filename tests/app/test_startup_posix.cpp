// The start-up's tests that need Linux: an authority made with openssl, the server paused
// with a signal, the folders TMPDIR and HOME name, core dumps and links.

#include "sistemas/abm/errorreport.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
#include "tests/app/startupsteps.h"
#include "tests/support/coredump.h"
#include "tests/support/testdb.h"
#include "ui/grid/gridensayos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {

const std::map<QString, Scenario> kScenarios = {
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
};

}  // namespace

class TestStartupPosix : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
    }

    // The server's certificate is not one the settings' authority signed: the two boxes
    // of a failed connection, the second naming why.
    void aRefusedCertificateIsAFailedConnection()
    {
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

    void salirWhileTheServerIsSilentEndsWithinASecond()
    {
        const pid_t server = testdb::serverPid();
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
    }

    // "Salir" while the workbook is being written: what the export wrote goes with it,
    // the workbook begun among the user's documents and the scratch folder of its rows.
    void salirDuringAnExportLeavesNothing()
    {
        QCOMPARE(testdb::loadFixture(bigAssay()), QString());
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
        QFETCH(bool, search);
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        const StartupSettings settings = fixtureSettings();
        const QByteArray password(settings.ServerPassword.c_str());
        QVERIFY(password.size() >= 16);
        QTemporaryDir dir;
        const QString config = writeSettings(dir.path(), settings.ServerPort);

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
    }

    // A link planted where the log goes is replaced, never written through or read.
    void errorLogFollowsNoLink()
    {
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
    }
};

int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QCoreApplication app(argc, argv);
    TestStartupPosix test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup_posix.moc"
