// The server's password in the system's real keyring: on Linux a Secret Service of the
// test's own (tests/support/with_keyring.sh), under Wine Wine's credential store.

#include "common/passwordstore.h"
#include "core/messages.h"
#include "core/serverpassword.h"
#include "data/dbsession.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/support/builtprogram.h"
#include "tests/support/testdb.h"
#include "tests/support/typedline.h"

#ifndef _WIN32
#include "common/accesscode.h"
#include "tests/app/searchfixture.h"
#include "tests/support/coredump.h"
#include "tests/support/freedmemory.h"
#endif

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

const std::map<QString, Scenario> kScenarios = {
    {"start", [](const QStringList& arguments) { startFromSettings(arguments.at(0).toStdString()); }},
};

}  // namespace

class TestKeyring : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString settingsFile;
    StartupSettings settings;

    // The program itself, with `input` on its standard input; `environment` changes or,
    // for a value of null, removes variables.
    Run program(const QStringList& arguments, const QByteArray& input = {},
                const QList<QPair<QString, QString>>& environment = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto& [name, value] : environment) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        process.start(builtProgram(ENSAYOS_PROGRAM), arguments);
        process.write(input);
        process.closeWriteChannel();
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
        run.err = QString::fromUtf8(process.readAllStandardError()).remove('\r');
        return run;
    }

    // Start-up from the settings file with no password anywhere: it ends with exit code 1
    // after one box, whose line this returns.
    QString startupMessage()
    {
        const ChildRun run = runScenario("start", {settingsFile});
        if (run.exitCode != 1 || run.lines.size() != 1)
            return QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.lines.join('\n'));
        return run.lines[0];
    }

    static void expectNoSecret(const QString& text, const std::string& password)
    {
        QVERIFY2(!text.contains(QString::fromStdString(password)), qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        const testdb::ServerSettings server = testdb::serverSettings();
        settings.ServerAddress = server.host;
        settings.ServerPort = server.port;
        settings.ServerUser = server.user;
        settings.AccessCodeHash = kHash;
        // No password in it, so anyone may read it.
        settingsFile = dir.filePath("ensayos.ini");
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nAccessCodeHash=%4\n")
                       .arg(QString::fromStdString(server.host))
                       .arg(server.port)
                       .arg(QString::fromStdString(server.user), kHash)
                       .toUtf8());
    }

    // Two servers, or two ports of one, keep two passwords; forgetting one leaves the other.
    void oneEntryPerAccountAndServer()
    {
        const ServerAccount first{"lab", "db1.local", 3306};
        const ServerAccount second{"lab", "db1.local", 3307};
        QVERIFY(storeKeyringPassword(first, "primera-clave"));
        QVERIFY(storeKeyringPassword(second, "segunda-clave"));
        QCOMPARE(std::string(readKeyringPassword(first).value().view()), std::string("primera-clave"));
        QCOMPARE(std::string(readKeyringPassword(second).value().view()), std::string("segunda-clave"));
        QVERIFY(storeKeyringPassword(first, "clave-nueva"));
        QCOMPARE(std::string(readKeyringPassword(first).value().view()), std::string("clave-nueva"));

        QVERIFY(forgetKeyringPassword(first));
        const auto gone = readKeyringPassword(first);
        QVERIFY(!gone);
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
#ifdef _WIN32
        const bool echoKeepsTheBlank = true;
#else
        const bool echoKeepsTheBlank = false;
#endif
        QTest::newRow("echo PASSWORD | ensayos") << "echo clave-1 | {ensayos} --store-password"
                                                 << "clave-1" << echoKeepsTheBlank;
        QTest::newRow("echo PASSWORD| ensayos") << "echo clave-2| {ensayos} --store-password"
                                                << "clave-2" << false;
        QTest::newRow("a blank inside is the password's") << "echo clave 3| {ensayos} --store-password"
                                                          << "clave 3" << false;
        // cmd.exe's echo writes in the console's code page; a POSIX shell's in UTF-8.
        QTest::newRow("a letter beyond ASCII")
            << QString::fromUtf8("echo contrase\u00f1a-6| {ensayos} --store-password")
            << QString::fromUtf8("contrase\u00f1a-6") << false;
#ifndef _WIN32
        QTest::newRow("blanks and a tab around it") << "printf '  clave-4\\t\\n' | {ensayos} --store-password"
                                                    << "clave-4" << true;
        QTest::newRow("a byte-order mark and a Windows line end")
            << "printf '\\357\\273\\277clave-5\\r\\n' | {ensayos} --store-password"
            << "clave-5" << false;
        QTest::newRow("nothing but blanks") << "echo '   ' | {ensayos} --store-password"
                                            << "" << false;
#endif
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

    // With no keyring at all, storing fails and start-up says so, each naming
    // ServerPassword in the file as the other way.
    void noKeyringAnswers()
    {
#ifdef _WIN32
        QSKIP("Windows always has its Credential Manager");
#endif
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
#ifdef _WIN32
        QSKIP("freed memory is watched through glibc's allocator");
#else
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
#endif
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
#ifdef _WIN32
        QSKIP("cores are taken with gdb on the Linux side");
#else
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
#endif
    }

    // A locked keyring that no prompt unlocks (none can be shown here) is named as
    // locked, not as one without the password. It stays locked: this test comes last.
    void aLockedKeyringSaysSo()
    {
#ifdef _WIN32
        QSKIP("Windows' Credential Manager is never locked on its own");
#else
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
#endif
    }
};

int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QCoreApplication app(argc, argv);
    TestKeyring test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_keyring.moc"
