#include "cli/exportcommand.h"
#include "common/username.h"
#include "tests/app/searchfixture.h"
#include "tests/support/builtprogram.h"
#include "tests/support/filepermissions.h"
#include "tests/support/kerberosrealm.h"
#include "tests/support/testdb.h"
#include "tests/support/zipparts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// ensayos --export under ServerLogin=kerberos, which the machine-wide file of the test
// sets as IT would, against the tests' realm: each user searches and exports as
// themselves with no password anywhere, and each refused logon says what to do.
class TestSignOn : public QObject {
    Q_OBJECT

    KerberosRealm realm_;
    testdb::ServerSettings plain_;  // the suite's server, which has no GSSAPI
    QTemporaryDir folder_;

    struct Run {
        int status = -1;
        QString errors;
    };

    // The user's settings: the server, the access code's hash, and what else is given.
    QString writeSettings(unsigned port, const QString& more) const
    {
        const QString path = folder_.filePath(QStringLiteral("ensayos.ini"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("ServerAddress=127.0.0.1\nServerPort=%1\nAccessCodeHash=%2\n%3")
                       .arg(port)
                       .arg(QString::fromStdString(fixtureSettings().AccessCodeHash), more)
                       .toUtf8());
        file.close();
        letOnlyTheOwnerRead(path);
        return path;
    }
    Run runProgram(const QStringList& arguments, const QProcessEnvironment& environment,
                   const QByteArray& input = kAccessCode) const
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(builtProgram(ENSAYOS_PROGRAM), arguments);
        program.write(input + "\n");
        program.closeWriteChannel();
        Run run;
        if (!program.waitForFinished(60000))
            return run;
        run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        run.errors = QString::fromUtf8(program.readAllStandardError());
        return run;
    }
    // The accounts of the connections made since the log was emptied, but the tests'.
    static QString loggedOnAccounts()
    {
        return testdb::adminValue(
            "SELECT GROUP_CONCAT(DISTINCT SUBSTRING_INDEX(argument, ' ', 1)) FROM mysql.general_log "
            "WHERE command_type = 'Connect' AND argument NOT LIKE 'ensayos_admin@%' AND argument NOT LIKE 'root@%'");
    }

private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        plain_ = testdb::serverSettings();
        realm_ = KerberosRealm::read();
        KERBEROS_REQUIRE_REALM(realm_);
        realm_.serveTestHelpers();
        QVERIFY(folder_.isValid());
        QCOMPARE(testdb::adminExec("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"), QString());
    }
    void cleanupTestCase() { testdb::adminExec("SET GLOBAL general_log = 0; TRUNCATE mysql.general_log"); }

    // Neither the ServerPassword of a file nor the keyring, which the test's session lacks
    // (a password login would fail there for want of it), is read.
    void eachUserExportsAsThemselves_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("settings");
        QTest::newRow("ana, no password anywhere") << "ana"
                                                   << "ServerUser=ana\n";
        QTest::newRow("beto, a wrong password left in the file") << "beto"
                                                                 << "ServerUser=beto\nServerPassword=no-es-la-clave\n";
    }
    void eachUserExportsAsThemselves()
    {
        QFETCH(QString, user);
        QFETCH(QString, settings);
        const QString config = writeSettings(realm_.server().port, settings);
        const QString workbook = folder_.filePath(user + ".xlsx");
        QCOMPARE(testdb::adminExec("TRUNCATE mysql.general_log"), QString());
        const Run run = runProgram({"--config", config, "--export", workbook, "--assay", "VIS"},
                                   realm_.environment(realm_.cache(user)));
        QVERIFY2(run.status == 0, qPrintable(QString::number(run.status) + ": " + run.errors));
        const auto parts = zipParts(workbook);
        QVERIFY(parts);
        QVERIFY(parts->count("xl/worksheets/sheet1.xml"));
        QVERIFY2(parts->at("xl/worksheets/sheet1.xml").contains("<row r=\"6\""), "no row found");
        QCOMPARE(loggedOnAccounts(), user + "@127.0.0.1");
    }

    // Each logon refused: its message and the status of a refused logon, and nothing that
    // asks for a password.
    void aRefusedLogonSaysWhatToDo_data()
    {
        QTest::addColumn<QString>("cache");  // a user's, or "expired", or "none"
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("plainServer");
        QTest::addColumn<bool>("pluginUnloaded");
        QTest::addColumn<bool>("noClientPlugin");
        QTest::addColumn<QString>("message");
        const QString ana = QStringLiteral("ServerUser=ana\n");
        QTest::newRow("no ticket") << "none" << ana << false << false << false
                                   << "No hay un ticket de Kerberos con el que entrar al servidor";
        QTest::newRow("an expired ticket")
            << "expired" << ana << false << false << false << "Su ticket de Kerberos venci\u00f3";
        QTest::newRow("an account the server does not know")
            << "carla"
            << "ServerUser=carla\n"
            << false << false << false << "El servidor no acepta la cuenta \u00abcarla\u00bb con Kerberos";
        QTest::newRow("the login name, without ServerUser")
            << "ana"
            << "" << false << false << false
            << "la cuenta \u00ab" + QString::fromStdString(currentUserName()) + "\u00bb";
        QTest::newRow("another user's ticket")
            << "beto" << ana << false << false << false << "no dej\u00f3 entrar a la cuenta \u00abana\u00bb";
        QTest::newRow("a server without GSSAPI")
            << "ana" << ana << true << false << false << "El servidor no acepta la cuenta \u00abana\u00bb";
        QTest::newRow("a server that lost its plugin")
            << "ana" << ana << false << true << false << "el servidor no tiene cargado el complemento gssapi";
        QTest::newRow("no client plugin on this computer")
            << "ana" << ana << false << false << true << "apt install mariadb-plugin-gssapi-client";
    }
    void aRefusedLogonSaysWhatToDo()
    {
        QFETCH(QString, cache);
        QFETCH(QString, settings);
        QFETCH(bool, plainServer);
        QFETCH(bool, pluginUnloaded);
        QFETCH(bool, noClientPlugin);
        QFETCH(QString, message);
        const QString config = writeSettings(plainServer ? plain_.port : realm_.server().port, settings);
        QProcessEnvironment environment = realm_.environment(cache == "none"      ? realm_.noTicket()
                                                             : cache == "expired" ? realm_.expiredCache()
                                                                                  : realm_.cache(cache));
        const QString emptyPlugins = folder_.filePath(QStringLiteral("plugins"));
        if (noClientPlugin) {
            QVERIFY(QDir().mkpath(emptyPlugins));
            environment.insert(QStringLiteral("MARIADB_PLUGIN_DIR"), emptyPlugins);
        }
        std::unique_ptr<GssapiPluginUnloaded> unloaded;
        if (pluginUnloaded) {
            unloaded = std::make_unique<GssapiPluginUnloaded>(realm_.server());
            QCOMPARE(unloaded->error(), QString());
        }
        const QString workbook = folder_.filePath(QStringLiteral("refused.xlsx"));
        const Run run = runProgram({"--config", config, "--export", workbook, "--assay", "VIS"}, environment);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QCOMPARE(run.status, int(ExportStatus::SignOn));
        QVERIFY2(!run.errors.contains(QStringLiteral("store-password")), qPrintable(run.errors));
        QVERIFY(!QFile::exists(workbook));
    }

    // A password to keep is refused, and none is read from standard input.
    void noPasswordIsStored()
    {
        const QString config = writeSettings(realm_.server().port, QStringLiteral("ServerUser=ana\n"));
        const Run run =
            runProgram({"--config", config, "--store-password"}, realm_.environment(realm_.cache("ana")), "una-clave");
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("No hace falta guardar ninguna contrase\u00f1a")),
                 qPrintable(run.errors));
    }
};

QTEST_GUILESS_MAIN(TestSignOn)
#include "test_signon.moc"
