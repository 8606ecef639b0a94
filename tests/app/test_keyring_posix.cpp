// The keyring's tests that need Linux: no Secret Service at all, a locked one, and the
// freed memory and cores that glibc and gdb show.

#include "common/accesscode.h"
#include "common/passwordstore.h"
#include "tests/app/keyringtest.h"
#include "tests/app/searchfixture.h"
#include "tests/support/coredump.h"
#include "tests/support/freedmemory.h"

class TestKeyringPosix : public KeyringTest {
    Q_OBJECT

private slots:
    // With no keyring at all, storing fails and start-up says so, each naming
    // ServerPassword in the file as the other way.
    void noKeyringAnswers()
    {
        const QList<QPair<QString, QString>> noBus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                                                   {"DISPLAY", QString()}};
        const Run stored = program({"--config", settingsFile, "--store-password"}, "secreto-sin-llavero\n", noBus);
        QCOMPARE(stored.exitCode, 1);
        QVERIFY2(stored.err.startsWith("No responde el llavero del sistema"), qPrintable(stored.err));
        QVERIFY2(stored.err.contains("ServerPassword"), qPrintable(stored.err));
        expectNoSecret(stored.out + stored.err, "secreto-sin-llavero");

        // The start-up's process inherits this one's surroundings.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        const QString message = startupMessage();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY2(message.startsWith("stop||No responde el llavero del sistema"), qPrintable(message));
        QVERIFY2(message.contains("ServerPassword"), qPrintable(message));
        QVERIFY2(message.contains(settingsFile), qPrintable(message));
    }

    // The password on its way to and from the keyring leaves no copy in the memory that
    // the process lets go of.
    void thePasswordLeavesNoCopyOnItsWay_data()
    {
        QTest::addColumn<bool>("storing");
        QTest::newRow("stored") << true;
        QTest::newRow("read") << false;
    }
    void thePasswordLeavesNoCopyOnItsWay()
    {
        QFETCH(bool, storing);
        const ServerAccount account{"lab", "memoria.local", 3306};
        static const QByteArray password = "clave-del-llavero-3e9a-que-no-queda";
        const Secret secret(std::string_view(password.constData(), std::size_t(password.size())));
        if (!storing)
            QVERIFY(storeKeyringPassword(account, secret));
        bool done = false;
        QString found;
        {
            FreedMemoryWatch watch(password);
            if (storing) {
                done = storeKeyringPassword(account, secret).ok();
            } else {
                const Outcome<Secret, KeyringFailure> read = readKeyringPassword(account);
                done = read && *read == secret;
            }
            found = watch.stop();
        }
        QVERIFY(forgetKeyringPassword(account));
        QVERIFY(done);
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // Cores of the program's commands that take a secret, taken as each statement goes
    // to the server, as the access code is hashed or checked, and as the program ends,
    // hold neither the server's password nor the access code, whichever way the password
    // came.
    void theCommandsLeaveNoSecretInTheirCores_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fromTheKeyring");  // else from the settings file
        QTest::addColumn<int>("cores");            // at least: one per statement, the code's, the end
        QTest::newRow("--export, the password in the settings file") << "--export" << false << 6;
        QTest::newRow("--export, the password in the keyring") << "--export" << true << 6;
        QTest::newRow("--store-password") << "--store-password" << false << 1;
        QTest::newRow("--hash-access-code") << "--hash-access-code" << false << 2;
    }
    void theCommandsLeaveNoSecretInTheirCores()
    {
        QFETCH(QString, command);
        QFETCH(bool, fromTheKeyring);
        QFETCH(int, cores);
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        const QByteArray password = QByteArray::fromStdString(testdb::serverSettings().password);
        const QByteArray code = "KRV4718";
        const bool exporting = command == "--export";
        QByteArray content = QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nAccessCodeHash=%4\n")
                                 .arg(QString::fromStdString(settings.ServerAddress))
                                 .arg(settings.ServerPort)
                                 .arg(QString::fromStdString(settings.ServerUser),
                                      QString::fromStdString(hashAccessCode(code.toStdString()).value()))
                                 .toUtf8();
        if (fromTheKeyring)
            QVERIFY(storeKeyringPassword(serverAccount(settings), Secret(password.toStdString())));
        else if (exporting)
            content += "ServerPassword=" + password + "\n";
        const QString config = dir.filePath("secretos.ini");
        const QString input = dir.filePath("entrada");
        const QByteArray line = (command == "--store-password" ? password : code) + "\n";
        for (const auto& [path, bytes] : {std::pair{config, content}, std::pair{input, line}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        QStringList arguments{"--config", config, command};
        if (exporting)
            arguments << dir.filePath("planilla.xlsx") << "--assay"
                      << "T1"
                      << "--from"
                      << "2019-05-01"
                      << "--to"
                      << "2019-06-06";

        // The test's own surroundings name the passwords: the program's do not.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ENSAYOS_TEST_DB_PASSWORD");
        environment.remove("ENSAYOS_TEST_DB_ADMIN_PASSWORD");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const CoreSearch search =
            searchCoresOfRun(builtProgram(ENSAYOS_PROGRAM), arguments, input, environment,
                             {"mysql_real_query", "crypto_pwhash_str_verify", "crypto_pwhash_str_alg"},
                             {{"the password", password}, {"the access code", code}});
        if (fromTheKeyring || command == "--store-password")
            QVERIFY(forgetKeyringPassword(serverAccount(settings)));
        QVERIFY2(search.problem.isEmpty(), qPrintable(search.problem));
        QCOMPARE(search.exitCode, 0);
        QVERIFY(!exporting || QFile::remove(dir.filePath("planilla.xlsx")));
        QVERIFY2(search.cores >= cores, qPrintable(QString::number(search.cores)));
        QVERIFY2(search.found.isEmpty(), qPrintable(search.found.join('\n')));
    }

    // A locked keyring that no prompt unlocks (none can be shown here) is named as
    // locked, not as one without the password. It stays locked: this test comes last.
    void aLockedKeyringSaysSo()
    {
        QVERIFY(storeKeyringPassword(serverAccount(settings), "guardada-antes"));
        QProcess lock;
        lock.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                             "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                             "['/org/freedesktop/secrets/collection/login']"});
        QVERIFY(lock.waitForFinished() && lock.exitCode() == 0);

        const QString locked = QStringLiteral("El llavero del sistema (Secret Service) est\u00e1 bloqueado");
        const Run forgotten = program({"--config", settingsFile, "--forget-password"});
        QCOMPARE(forgotten.exitCode, 1);
        QVERIFY2(forgotten.err.startsWith(locked + ", as\u00ed que no se pudo quitar la contrase\u00f1a"),
                 qPrintable(forgotten.err));
        const Run stored = program({"--config", settingsFile, "--store-password"}, "otra-clave\n");
        QCOMPARE(stored.exitCode, 1);
        QVERIFY2(stored.err.startsWith(locked + ", as\u00ed que no se pudo guardar la contrase\u00f1a"),
                 qPrintable(stored.err));
        const QString message = startupMessage();
        QVERIFY2(message.startsWith("stop||" + locked), qPrintable(message));
        QVERIFY2(message.contains("ServerPassword"), qPrintable(message));
    }
};

int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QCoreApplication app(argc, argv);
    TestKeyringPosix test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keyring_posix.moc"
