// The server's password in the system's real keyring: on Linux a Secret Service of the
// test's own (tests/support/with_keyring.sh), under Wine Wine's credential store.

#include "common/passwordstore.h"
#include "core/messages.h"
#include "core/serverpassword.h"
#include "data/dbsession.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/app/commandlinerows.h"
#include "tests/app/keyringtest.h"
#include "tests/support/builtprogram.h"
#include "tests/support/testdb.h"
#include "tests/support/typedline.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestKeyring : public KeyringTest {
    Q_OBJECT

private slots:
    // Two servers, or two ports of one, keep two passwords; forgetting one leaves the other.
    void oneEntryPerAccountAndServer()
    {
        // The two accounts differ in the port alone, so the test fails if the entry's name leaves
        // the port out.
        const ServerAccount first{"lab", "db1.local", 3306};
        const ServerAccount second{"lab", "db1.local", 3307};
        QVERIFY(storeKeyringPassword(first, "primera-clave"));
        QVERIFY(storeKeyringPassword(second, "segunda-clave"));
        QCOMPARE(std::string(readKeyringPassword(first).value().view()), std::string("primera-clave"));
        QCOMPARE(std::string(readKeyringPassword(second).value().view()), std::string("segunda-clave"));
        // Storing over an existing entry replaces it; no second entry may appear beside the old
        // one, or reading could return either.
        QVERIFY(storeKeyringPassword(first, "clave-nueva"));
        QCOMPARE(std::string(readKeyringPassword(first).value().view()), std::string("clave-nueva"));

        QVERIFY(forgetKeyringPassword(first));
        const auto gone = readKeyringPassword(first);
        QVERIFY(!gone);
        // A missing entry has its own problem code, apart from a keyring that is locked or does
        // not answer, because the user needs different advice for each.
        QVERIFY(gone.error().problem == KeyringProblem::NotFound);
        QCOMPARE(std::string(readKeyringPassword(second).value().view()), std::string("segunda-clave"));
        QVERIFY(forgetKeyringPassword(second));
    }

    // ServerPassword in a file wins over the keyring; without it the keyring's entry is
    // used; without either, the message says which command stores one.
    void wherePasswordComesFrom()
    {
        const ServerAccount account = serverAccount(settings);
        QVERIFY(storeKeyringPassword(account, "la-del-llavero"));
        StartupSettings fromFile = settings;
        fromFile.ServerPassword = "la-del-archivo";
        fromFile.ServerPasswordGiven = true;
        QCOMPARE(std::string(startupPassword(fromFile, {}, "u.ini").value().view()), std::string("la-del-archivo"));
        QCOMPARE(std::string(startupPassword(settings, {}, "u.ini").value().view()), std::string("la-del-llavero"));

        QVERIFY(forgetKeyringPassword(account));
        const Outcome<Secret, PasswordFailure> missing =
            startupPassword(settings, std::string("mi config.ini"), "mi config.ini");
        QVERIFY(!missing);
        const QString message = QString::fromStdString(passwordFailureText(missing.error()));
        QVERIFY2(message.contains(QString::fromStdString("Falta la contrase\u00f1a de " + keyringEntryName(account))),
                 qPrintable(message));
        QVERIFY2(message.contains("ensayos --config \"mi config.ini\" --store-password"), qPrintable(message));
    }

    // As a user does it: the program stores the password, start-up connects with it
    // though no file holds it, the program forgets it, and start-up then says how to
    // store it.
    void storeConnectForget()
    {
        const std::string password = testdb::serverSettings().password;
        const Run stored =
            program({"--config", settingsFile, "--store-password"}, QByteArray::fromStdString(password) + "\n");
        QCOMPARE(stored.exitCode, 0);
        const QString entry = QString::fromStdString(keyringEntryName(serverAccount(settings)));
        QCOMPARE(stored.out.trimmed(), QString::fromStdString("La contrase\u00f1a de ") + entry +
                                           QString::fromStdString(" qued\u00f3 guardada en " + keyringName() + "."));
        expectNoSecret(stored.out + stored.err, password);

        const Outcome<StartupSettings, std::string> read =
            readStartupSettings({dir.filePath("no-hay.ini").toStdString(), settingsFile.toStdString(), true});
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
        QVERIFY(!read->ServerPasswordGiven);
        const Outcome<Secret, PasswordFailure> kept = startupPassword(*read, {}, settingsFile.toStdString());
        QVERIFY2(kept.ok(), kept.ok() ? "" : passwordFailureText(kept.error()).c_str());
        ConnectionOptions options;
        options.port = read->ServerPort;
        QVERIFY2(DbSession::connect(read->ServerAddress, read->ServerUser, *kept, options),
                 "no connection with the keyring's password");

        const Run forgotten = program({"--config", settingsFile, "--forget-password"});
        QCOMPARE(forgotten.exitCode, 0);
        QCOMPARE(forgotten.out.trimmed(), QString::fromStdString("La contrase\u00f1a de ") + entry +
                                              QString::fromStdString(" ya no est\u00e1 en " + keyringName() + "."));
        const QString message = startupMessage();
        QVERIFY2(message.startsWith("stop||Falta la contrase\u00f1a de " + entry) && message.endsWith("|no window"),
                 qPrintable(message));
        QVERIFY2(message.contains("--store-password"), qPrintable(message));

        const Run again = program({"--config", settingsFile, "--forget-password"});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains("no hab\u00eda ninguna contrase\u00f1a"), qPrintable(again.out));
    }

    // The password piped in as a user types the documented command, in the platform's
    // shell: blanks at its ends are never stored, and the user is told when some were
    // dropped.
    void storedAsMeant_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stored");  // empty: nothing is stored
        QTest::addColumn<bool>("told");
        QTest::newRow("echo PASSWORD | ensayos") << "echo clave-1 | {ensayos} --store-password"
                                                 << "clave-1" << kEchoKeepsTheBlankBeforeAPipe;
        QTest::newRow("echo PASSWORD| ensayos") << "echo clave-2| {ensayos} --store-password"
                                                << "clave-2" << false;
        QTest::newRow("a blank inside is the password's") << "echo clave 3| {ensayos} --store-password"
                                                          << "clave 3" << false;
        // cmd.exe's echo writes in the console's code page; a POSIX shell's in UTF-8.
        QTest::newRow("a letter beyond ASCII")
            << QString::fromUtf8("echo contrase\u00f1a-6| {ensayos} --store-password")
            << QString::fromUtf8("contrase\u00f1a-6") << false;
        addShellOnlyPasswordRows();
    }
    void storedAsMeant()
    {
        QFETCH(QString, line);
        QFETCH(QString, stored);
        QFETCH(bool, told);
        const ServerAccount account = serverAccount(settings);
        forgetKeyringPassword(account);
        const TypedRun run = runTypedLine(line, builtProgram(ENSAYOS_PROGRAM), {"--config", settingsFile});
        if (stored.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.startsWith("No lleg\u00f3 ninguna contrase\u00f1a"), qPrintable(run.err));
            QVERIFY(!readKeyringPassword(account));
            return;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        expectNoSecret(run.out + run.err, stored.toStdString());
        QVERIFY2(run.out.contains("qued\u00f3 guardada"), qPrintable(run.out));
        QCOMPARE(run.err.contains("no forman parte de la contrase\u00f1a"), told);
        const auto kept = readKeyringPassword(account);
        QVERIFY(kept);
        QCOMPARE(QString::fromUtf8(kept->c_str()), stored);
        QVERIFY(forgetKeyringPassword(account));
    }
};

// Written out instead of QTEST_MAIN because a process started for a scenario must carry it out
// before any test or application object exists. The tests themselves open no window and need only
// a QCoreApplication.
int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QCoreApplication app(argc, argv);
    TestKeyring test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keyring.moc"
