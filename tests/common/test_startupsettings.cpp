#include "common/startupsettings.h"
#include "tests/common/settingsfiletest.h"
#include "tests/support/filepermissions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Who may read and change a file of the two-file table.
enum Access { Private, EverybodyReads, AdministratorsChange, EverybodyChanges };
// Indexed by Access, so both lists must keep the same order: AdministratorsChange is 2 and picks
// letAdministratorsAloneChange.
bool (*const kSetAccess[])(const QString&) = {letOnlyTheOwnerRead, letEverybodyRead, letAdministratorsAloneChange,
                                              letEverybodyChange};

}  // namespace

class TestStartupSettings : public SettingsFileTest {
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");  // a part of the message; empty when the file is good
        QTest::newRow("complete") << kComplete << "";
        QTest::newRow("comments and all keys")
            << QByteArray("# lab\n; server\n") + kComplete +
                   "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc\nServerTimeout=30\nServerTls=verify\n"
                   "ServerCaFile=/etc/ca.pem\n"
            << "";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + kComplete << "";
        QTest::newRow("Windows line ends") << QByteArray(kComplete).replace("\n", "\r\n") << "";
        QTest::newRow("no address") << QByteArray("ServerPassword=p@ss\nAccessCodeHash=") + kHash
                                    << "Falta el valor \u00abServerAddress\u00bb";
        QTest::newRow("code in the clear") << kComplete + "AccessCode=ABC1234\n"
                                           << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("an unknown key by its line alone") << kComplete + "Password=p@ss;word\n"
                                                          << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("a password holding \"=\" on a line of its own")
            << kComplete + "ServerPassword p@ss-SECRET=xyz\n"
            << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("a colon for an equals sign") << QByteArray("ServerAddress=db.local\nServerPassword: p@ss\n")
                                                    << "L\u00ednea 2 del archivo de configuraci\u00f3n";
        QTest::newRow("a key given twice") << kComplete + "ServerPassword=p@ss2\n"
                                           << "\u00abServerPassword\u00bb ya se dio antes";
        QTest::newRow("port not a number") << kComplete + "ServerPort=33o6\n"
                                           << "\u00abServerPort\u00bb";
        QTest::newRow("port out of range") << kComplete + "ServerPort=70000\n"
                                           << "\u00abServerPort\u00bb";
        QTest::newRow("timeout of nothing") << kComplete + "ServerTimeout=0\n"
                                            << "\u00abServerTimeout\u00bb";
        QTest::newRow("unknown encryption") << kComplete + "ServerTls=yes\n"
                                            << "\u00abServerTls\u00bb";
        QTest::newRow("unknown login") << kComplete + "ServerLogin=Kerberos\n"
                                       << "\u00abServerLogin\u00bb del archivo de configuraci\u00f3n";
        QTest::newRow("the logins a refusal names") << kComplete + "ServerLogin=gssapi\n"
                                                    << "debe ser password o kerberos.";
        QTest::newRow("an address list with an empty entry")
            << QByteArray("ServerAddress=db.local,,db2.local\nServerPassword=p@ss\nAccessCodeHash=") + kHash
            << "\u00abServerAddress\u00bb";
        QTest::newRow("hash not a hash") << QByteArray(
                                                "ServerAddress=db.local\nServerPassword=p@ss\nAccessCodeHash=ABC1234\n")
                                         << "\u00abAccessCodeHash\u00bb";
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const std::string path = write(content);
        if (!error.isEmpty()) {
            expectRefused(path, error);
            return;
        }
        const Outcome<StartupSettings, std::string> read = readUsers(path);
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
        QCOMPARE(read->ServerAddress, std::string("db.local"));
        QVERIFY(read->ServerPasswordGiven);
        QCOMPARE(std::string(read->ServerPassword.view()), std::string("p@ss;word,16ch"));
        QCOMPARE(read->AccessCodeHash, std::string(kHash));
    }

    // The machine-wide file and the user's: which file each key comes from, and which
    // file a message names.
    void twoFiles_data()
    {
        QTest::addColumn<QByteArray>("machine");  // null: no such file
        QTest::addColumn<int>("machineAccess");
        QTest::addColumn<QByteArray>("user");  // null: no such file
        QTest::addColumn<int>("userAccess");
        QTest::addColumn<bool>("userNamed");
        QTest::addColumn<QString>("error");    // a part of the message; empty when the files are good
        QTest::addColumn<QString>("blamed");   // the files the message names: "machine", "user" or both
        QTest::addColumn<QString>("address");  // when good: the settings read
        QTest::addColumn<unsigned>("port");
        QTest::addColumn<bool>("passwordGiven");

        const QByteArray machine =
            QByteArray("ServerAddress=equipo.local\nServerPort=3307\nAccessCodeHash=") + kHash + "\n";
        const QByteArray user = QByteArray("ServerAddress=db.local\nAccessCodeHash=") + kHash + "\n";
        const QByteArray password = "ServerPassword=p@ss\n";
        const QByteArray none;
        const QString ok;
        const QString mine = QStringLiteral("archivo de configuraci\u00f3n del equipo");

        QTest::newRow("the machine's file alone") << machine << +EverybodyReads << none << +Private << false << ok << ""
                                                  << "equipo.local" << 3307u << false;
        QTest::newRow("the user's file alone, readable by all without a password")
            << none << +Private << user << +EverybodyReads << true << ok << ""
            << "db.local" << 3306u << false;
        QTest::newRow("the user's keys replace the machine's one by one")
            << machine << +EverybodyReads << QByteArray("ServerPort=3308\n") << +Private << false << ok << ""
            << "equipo.local" << 3308u << false;
        QTest::newRow("the user's password for the machine's server")
            << machine << +EverybodyReads << password << +Private << false << ok << ""
            << "equipo.local" << 3307u << true;
        QTest::newRow("a password in a machine-wide file that only administrators change")
            << machine + password << +AdministratorsChange << none << +Private << false << ok << ""
            << "equipo.local" << 3307u << true;
        QTest::newRow("the user's good value replaces the machine's wrong one")
            << machine + "ServerTls=si\n"
            << +EverybodyReads << QByteArray("ServerTls=off\n") << +Private << false << ok << ""
            << "equipo.local" << 3307u << false;

        QTest::newRow("neither file") << none << +Private << none << +Private << false
                                      << "No hay ning\u00fan archivo de configuraci\u00f3n"
                                      << "machine user"
                                      << "" << 0u << false;
        QTest::newRow("a named user file that is missing")
            << machine << +EverybodyReads << none << +Private << true << "No se puede leer"
            << "user"
            << "" << 0u << false;
        QTest::newRow("a password in a machine-wide file that everybody reads")
            << machine + password << +EverybodyReads << user << +Private << false << mine << "machine"
            << "" << 0u << false;
        QTest::newRow("a password in a machine-wide file that everybody may change")
            << machine + password << +EverybodyChanges << user << +Private << false << mine << "machine"
            << "" << 0u << false;
        QTest::newRow("a password in the user's file that everybody reads")
            << machine << +EverybodyReads << password << +EverybodyReads << false << "otros usuarios pueden leerlo"
            << "user"
            << "" << 0u << false;
        QTest::newRow("the user's file without a password that everybody may change")
            << machine << +EverybodyReads << user << +EverybodyChanges << false << "Otros usuarios pueden cambiar"
            << "user"
            << "" << 0u << false;
        QTest::newRow("the machine's file without a password that everybody may change")
            << machine << +EverybodyChanges << none << +Private << false << mine << "machine"
            << "" << 0u << false;
        QTest::newRow("a wrong value names the file it came from")
            << machine + "ServerTls=si\n"
            << +EverybodyReads << QByteArray("ServerUser=lab\n") << +Private << false << "\u00abServerTls\u00bb"
            << "machine"
            << "" << 0u << false;
        QTest::newRow("a key missing from both names both")
            << QByteArray("ServerPort=3307\n") << +EverybodyReads << QByteArray("AccessCodeHash=") + kHash << +Private
            << false << "Falta el valor \u00abServerAddress\u00bb en los archivos"
            << "machine user"
            << "" << 0u << false;
    }
    void twoFiles()
    {
        QFETCH(QByteArray, machine);
        QFETCH(int, machineAccess);
        QFETCH(QByteArray, user);
        QFETCH(int, userAccess);
        QFETCH(bool, userNamed);
        QFETCH(QString, error);
        QFETCH(QString, blamed);
        if (machineAccess == AdministratorsChange && !runsAsAdministrator())
            QSKIP("only an administrator makes a file that administrators own");
        const SettingsFiles files{
            machine.isNull() ? absent("equipo.ini") : writeFile("equipo.ini", machine, kSetAccess[machineAccess]),
            user.isNull() ? absent("usuario.ini") : writeFile("usuario.ini", user, kSetAccess[userAccess]), userNamed};
        const Outcome<StartupSettings, std::string> read = readStartupSettings(files);
        if (!error.isEmpty()) {
            QVERIFY(!read);
            for (const auto& [which, path] : {std::pair{"machine", files.machine}, std::pair{"user", files.user}})
                QCOMPARE(QString::fromStdString(read.error()).contains(QString::fromStdString(path)),
                         blamed.contains(which));
            expectRefused(read, blamed.startsWith("user") ? files.user : files.machine, error);
            return;
        }
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
        QTEST(QString::fromStdString(read->ServerAddress), "address");
        QTEST(read->ServerPort, "port");
        QTEST(read->ServerPasswordGiven, "passwordGiven");
    }

    void defaults()
    {
        const Outcome<StartupSettings, std::string> read = readUsers(write(kComplete));
        QVERIFY(read.ok());
        QCOMPARE(read->ServerPort, 3306u);
        QCOMPARE(read->ServerUser, std::string("usuario_sistemas"));
        QCOMPARE(read->SpreadsheetCommand, std::string());
        QCOMPARE(read->ServerTimeout, 600u);
        QVERIFY(read->ServerTls == TlsMode::Preferred);
        QCOMPARE(read->ServerCaFile, std::string());
        QVERIFY(read->ServerLogin == LoginMethod::Password);
        QVERIFY(!read->ServerUserGiven);
    }

    void everyKeyIsRead()
    {
        const Outcome<StartupSettings, std::string> read =
            readUsers(write(kComplete + "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc --calc\n"
                                        "ServerTimeout=30\nServerTls=required\nServerCaFile=/etc/ca.pem\n"
                                        "ServerLogin=kerberos\n"));
        QVERIFY(read.ok());
        QCOMPARE(read->ServerPort, 3307u);
        QCOMPARE(read->ServerUser, std::string("lab"));
        QVERIFY(read->ServerUserGiven);
        QVERIFY(read->ServerLogin == LoginMethod::Kerberos);
        QCOMPARE(read->SpreadsheetCommand, std::string("localc --calc"));
        QCOMPARE(read->ServerTimeout, 30u);
        QVERIFY(read->ServerTls == TlsMode::Required);
        QCOMPARE(read->ServerCaFile, std::string("/etc/ca.pem"));
    }

    // The file holds a password: only its owner may read it.
    void othersMayNotReadIt()
    {
        expectRefused(write(kComplete, true), "otros usuarios pueden leerlo");
        othersMayNotReadItOnThisPlatform();
    }

    void onlyAFileWillDo()
    {
        expectRefused(QDir::toNativeSeparators(dir.path()).toStdString(), "no es un archivo");
        expectRefused(QDir::toNativeSeparators(dir.filePath("ninguno.ini")).toStdString(), "No se puede leer");
        onlyAFileWillDoOnThisPlatform();
    }
};

QTEST_APPLESS_MAIN(TestStartupSettings)
#include "test_startupsettings.moc"
