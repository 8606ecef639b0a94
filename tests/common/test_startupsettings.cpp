#include "common/startupsettings.h"
#include "tests/support/filepermissions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>

#include <vector>
#else
#include "tests/support/localusers.h"

#include <QCoreApplication>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";
// Who may read and change a file of the two-file table.
enum Access { Private, EverybodyReads, AdministratorsChange, EverybodyChanges };
bool (*const kSetAccess[])(const QString&) = {letOnlyTheOwnerRead, letEverybodyRead, letAdministratorsAloneChange,
                                              letEverybodyChange};

const QByteArray kComplete =
    QByteArray("ServerAddress = db.local\nServerPassword=\"p@ss;word,16ch\"\nAccessCodeHash=") + kHash + "\n";

}  // namespace

#ifdef _WIN32
// The SID of the user the tests run as, in its string form.
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<char[]>(size);
    const bool got = GetTokenInformation(token, TokenUser, user.get(), size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}

// Whether the file's owner and access list hold what `sddl` set: the same owner, and
// every right it gives to someone besides SYSTEM and Administrators.
bool keptAsSet(const std::string& path, const QString& sddl)
{
    const std::wstring file = QString::fromStdString(path).toStdWString();
    DWORD size = 0;
    constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    GetFileSecurityW(file.c_str(), kWhat, nullptr, 0, &size);
    std::vector<char> kept(size);
    PSECURITY_DESCRIPTOR asked = nullptr;
    if (!GetFileSecurityW(file.c_str(), kWhat, kept.data(), size, &size) ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()), SDDL_REVISION_1,
                                                              &asked, nullptr))
        return false;
    const std::unique_ptr<void, decltype(&LocalFree)> freeAsked(asked, &LocalFree);
    PSID keptOwner = nullptr;
    PSID askedOwner = nullptr;
    PACL keptList = nullptr;
    PACL askedList = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    if (!GetSecurityDescriptorOwner(kept.data(), &keptOwner, &defaulted) ||
        !GetSecurityDescriptorOwner(asked, &askedOwner, &defaulted) || !EqualSid(keptOwner, askedOwner) ||
        !GetSecurityDescriptorDacl(kept.data(), &present, &keptList, &defaulted) || !keptList ||
        !GetSecurityDescriptorDacl(asked, &present, &askedList, &defaulted) || !askedList)
        return false;
    const auto grant = [](PACL list, DWORD i) {
        void* entry = nullptr;
        GetAce(list, i, &entry);
        return static_cast<ACCESS_ALLOWED_ACE*>(entry);
    };
    for (DWORD i = 0; i < askedList->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* wanted = grant(askedList, i);
        const PSID who = &wanted->SidStart;
        if (IsWellKnownSid(who, WinLocalSystemSid) || IsWellKnownSid(who, WinBuiltinAdministratorsSid))
            continue;
        bool found = false;
        for (DWORD j = 0; j < keptList->AceCount && !found; ++j) {
            ACCESS_ALLOWED_ACE* there = grant(keptList, j);
            found = EqualSid(&there->SidStart, who) && (there->Mask & wanted->Mask) == wanted->Mask;
        }
        if (!found)
            return false;
    }
    return true;
}

#endif

class TestStartupSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
#ifndef _WIN32
    // Made by the first test that needs them, removed with the test object.
    std::unique_ptr<LocalUsers> users;
#endif

    std::string write(const QByteArray& content, bool everybodyReads = false, const QString& name = "ensayos.ini")
    {
        return writeFile(name, content, everybodyReads ? letEverybodyRead : letOnlyTheOwnerRead);
    }

    std::string writeFile(const QString& name, const QByteArray& content, bool (*access)(const QString&))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.remove();
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the settings file");
        f.close();
        if (!access(path))
            qFatal("cannot set who reads the settings file");
        return QDir::toNativeSeparators(path).toStdString();
    }

    std::string absent(const QString& name)
    {
        QFile::remove(dir.filePath(name));
        return QDir::toNativeSeparators(dir.filePath(name)).toStdString();
    }

    // The user's file alone, named as --config names it.
    Outcome<StartupSettings, std::string> readUsers(const std::string& path)
    {
        return readStartupSettings({absent("equipo-ausente.ini"), path, true});
    }

    // A refused file: the message names the file and holds the expected part, and never
    // a value of the file.
    void expectRefused(const Outcome<StartupSettings, std::string>& read, const std::string& path, const QString& part)
    {
        QVERIFY(!read);
        const QString message = QString::fromStdString(read.error());
        QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains(QString::fromStdString(path)), qPrintable(message));
        for (const char* value : {"p@ss", "SECRET", "db.local", "equipo.local", "\u00abPassword"})
            QVERIFY2(!message.contains(QString::fromUtf8(value)), qPrintable(message));
    }
    void expectRefused(const std::string& path, const QString& part) { expectRefused(readUsers(path), path, part); }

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
    }

    void everyKeyIsRead()
    {
        const Outcome<StartupSettings, std::string> read =
            readUsers(write(kComplete + "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc --calc\n"
                                        "ServerTimeout=30\nServerTls=required\nServerCaFile=/etc/ca.pem\n"));
        QVERIFY(read.ok());
        QCOMPARE(read->ServerPort, 3307u);
        QCOMPARE(read->ServerUser, std::string("lab"));
        QCOMPARE(read->SpreadsheetCommand, std::string("localc --calc"));
        QCOMPARE(read->ServerTimeout, 30u);
        QVERIFY(read->ServerTls == TlsMode::Required);
        QCOMPARE(read->ServerCaFile, std::string("/etc/ca.pem"));
    }

    // The file holds a password: only its owner may read it.
    void othersMayNotReadIt()
    {
        expectRefused(write(kComplete, true), "otros usuarios pueden leerlo");
#ifdef _WIN32
        expectRefused(write(kComplete, true), "icacls");
#else
        expectRefused(write(kComplete, true), "chmod 600");
        // The group alone is too many.
        const std::string path = write(kComplete);
        QVERIFY(QFile::setPermissions(QString::fromStdString(path),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        expectRefused(path, "otros usuarios pueden leerlo");
#endif
    }

    void aFileOfAnotherUserIsRefused()
    {
#ifdef _WIN32
        QSKIP("the owner is checked through the access list on Windows");
#else
        if (::geteuid() != 0)
            QSKIP("only root can give a file away");
        const std::string path = write(kComplete);
        QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
        expectRefused(path, "pertenece a otro usuario");
#endif
    }

    // The users and groups a test run makes go with it; those of a run that was killed
    // before it could remove them go at the next run that makes users; a running one's
    // stay.
    void aKilledRunsUsersAreRemoved_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("withUser");  // else the group alone, its user removed already
        QTest::newRow("a killed run's user and group") << false << true;
        QTest::newRow("a killed run's group alone") << false << false;
        QTest::newRow("a running run's user and group") << true << true;
    }
    void aKilledRunsUsersAreRemoved()
    {
#ifdef _WIN32
        QSKIP("local users are made with useradd");
#else
        QFETCH(bool, running);
        QFETCH(bool, withUser);
        if (::geteuid() != 0)
            QFAIL("only root can make local users; run the test as root");
        qint64 pid = QCoreApplication::applicationPid();
        if (!running) {
            QProcess gone;
            gone.start("true");
            QVERIFY(gone.waitForStarted());
            pid = gone.processId();
            QVERIFY(gone.waitForFinished());
        }
        const QString name = QStringLiteral("ensayos-t-viejo-%1").arg(pid);
        const QByteArray system = name.toLocal8Bit();
        QCOMPARE(withUser ? QProcess::execute("/usr/sbin/useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin",
                                                                    "--user-group", name})
                          : QProcess::execute("/usr/sbin/groupadd", {name}),
                 0);
        QByteArray made;
        {
            const LocalUsers next({"nuevo"});
            QVERIFY2(next.problem().isEmpty(), qPrintable(next.problem()));
            made = next.name("nuevo").toLocal8Bit();
        }
        // What a run made goes with it.
        QVERIFY(!::getpwnam(made.constData()) && !::getgrnam(made.constData()));
        const bool userLeft = ::getpwnam(system.constData()) != nullptr;
        const bool groupLeft = ::getgrnam(system.constData()) != nullptr;
        if (userLeft)
            QProcess::execute("/usr/sbin/userdel", {name});
        if (groupLeft)
            QProcess::execute("/usr/sbin/groupdel", {name});
        QCOMPARE(userLeft, running);
        QCOMPARE(groupLeft, running);
#endif
    }

    // Who owns a file and who else may read or change it, with real users: the reader,
    // another user, a third whose primary group is the other's own, and a fourth whose
    // own group lists a fifth. A file with a
    // password must be private; any file must be the reader's or root's, and no one
    // else may change it, a group aside only when it is the reader's own.
    void whoMayReadOrChangeIt_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("machineWide");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("owner");  // owner:group, test users or root
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acl");      // for setfacl -m after the mode; empty for none
        QTest::addColumn<QString>("problem");  // a part of the message; empty when the file is read
        QTest::addColumn<QString>("fix");      // another part: the command that mends it

        const QString ok;
        const QString sharedPassword = "guarda una contrase\u00f1a y otros usuarios pueden leerlo o cambiarlo";
        const QString othersChange = "Otros usuarios pueden cambiar el archivo de configuraci\u00f3n";
        const QString someoneElses = "pertenece a otro usuario";
        const QString rootFix = "sudo chown root:lector PATH && sudo chmod 640 PATH";

        // The machine-wide file with the password.
        QTest::newRow("password: root, the reader's own group, 640")
            << "lector" << true << true << "root:lector" << 0640 << "" << ok << ok;
        QTest::newRow("password: a group that is a third user's primary group")
            << "otro" << true << true << "root:otro" << 0640 << "" << sharedPassword
            << "sudo chown root:otro PATH && sudo chmod 640 PATH";
        QTest::newRow("password: a group that lists another member")
            << "socio" << true << true << "root:socio" << 0640 << "" << sharedPassword
            << "sudo chown root:socio PATH && sudo chmod 640 PATH";
        QTest::newRow("password: an ACL lets another user read")
            << "lector" << true << true << "root:lector" << 0640 << "u:otro:r" << sharedPassword
            << rootFix + " && sudo setfacl -b PATH";
        QTest::newRow("password: an ACL lets another group read")
            << "lector" << true << true << "root:lector" << 0640 << "g:otro:r" << sharedPassword
            << rootFix + " && sudo setfacl -b PATH";
        QTest::newRow("password: the group may write, 0660")
            << "lector" << true << true << "root:lector" << 0660 << "" << sharedPassword << rootFix;
        QTest::newRow("password: the reader's, not root's")
            << "lector" << true << true << "lector:lector" << 0600 << "" << sharedPassword << rootFix;
        // The user's file with the password.
        QTest::newRow("password: the reader's alone")
            << "lector" << false << true << "lector:lector" << 0600 << "" << ok << ok;
        QTest::newRow("password: an ACL lets another user read")
            << "lector" << false << true << "lector:lector" << 0600 << "u:otro:r"
            << "guarda una contrase\u00f1a y otros usuarios pueden leerlo"
            << "chmod 600 PATH";
        QTest::newRow("password: an ACL entry its mask empties, as chmod 600 leaves it")
            << "lector" << false << true << "lector:lector" << 0600 << "u:otro:r,m::-" << ok << ok;
        QTest::newRow("password: a group's ACL entry its mask empties")
            << "lector" << false << true << "lector:lector" << 0600 << "g:otro:r,m::-" << ok << ok;
        // Files without a password, which choose the spreadsheet program and the server.
        QTest::newRow("the reader's, readable by all")
            << "lector" << false << false << "lector:lector" << 0644 << "" << ok << ok;
        QTest::newRow("the reader's, its own group writes")
            << "lector" << false << false << "lector:lector" << 0664 << "" << ok << ok;
        QTest::newRow("root's, readable by all") << "lector" << false << false << "root:root" << 0644 << "" << ok << ok;
        QTest::newRow("another user may read it through an ACL")
            << "lector" << false << false << "lector:lector" << 0644 << "u:otro:r" << ok << ok;
        QTest::newRow("another user's group writes")
            << "lector" << false << false << "lector:otro" << 0664 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("the reader's own group is a third user's primary group")
            << "otro" << false << false << "otro:otro" << 0664 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("everybody writes")
            << "lector" << false << false << "lector:lector" << 0646 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("an ACL lets another user write") << "lector" << false << false << "lector:lector" << 0644
                                                        << "u:otro:rw" << othersChange << "chmod go-w PATH";
        QTest::newRow("an ACL lets another group write")
            << "lector" << false << false << "lector:lector" << 0644 << "g:otro:w" << othersChange << "chmod go-w PATH";
        QTest::newRow("another user's") << "lector" << false << false << "otro:otro" << 0644 << "" << someoneElses
                                        << "Use un archivo suyo";
        QTest::newRow("root's, another user's group writes")
            << "lector" << false << false << "root:otro" << 0664 << "" << othersChange
            << "Un administrador lo protege con: sudo chown root: PATH && sudo chmod go-w PATH";
        QTest::newRow("machine-wide: root's") << "lector" << true << false << "root:root" << 0644 << "" << ok << ok;
        QTest::newRow("machine-wide: the reader's")
            << "lector" << true << false << "lector:lector" << 0644 << "" << ok << ok;
        QTest::newRow("machine-wide: another user's")
            << "lector" << true << false << "otro:otro" << 0644 << "" << someoneElses
            << "sudo chown root: PATH && sudo chmod go-w PATH";
    }
    void whoMayReadOrChangeIt()
    {
#ifdef _WIN32
        QSKIP("POSIX owners, modes and access lists");
#else
        QFETCH(QString, reader);
        QFETCH(bool, machineWide);
        QFETCH(bool, password);
        QFETCH(QString, owner);
        QFETCH(int, mode);
        QFETCH(QString, acl);
        QFETCH(QString, problem);
        QFETCH(QString, fix);
        if (!users)
            users =
                std::make_unique<LocalUsers>(QStringList{"lector", "otro", "tercero:otro", "socio", "miembro+socio"});
        if (!users->problem().isEmpty())
            QFAIL(qPrintable(users->problem()));

        const auto named = [&](QString text) {
            for (const char* user : {"lector", "otro", "socio"})
                text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(user)), users->name(user));
            return text;
        };
        // Every user may reach the file's folder.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const std::string path = writeFile(
            "permisos.ini", password ? kComplete : kComplete.split('\n')[0] + "\n" + "AccessCodeHash=" + kHash + "\n",
            letOnlyTheOwnerRead);
        const QStringList owners = owner.split(':');
        const uid_t ownerId = owners[0] == "root" ? 0 : users->uid(owners[0]);
        const gid_t groupId = owners[1] == "root" ? 0 : users->gid(owners[1]);
        QCOMPARE(::chown(path.c_str(), ownerId, groupId), 0);
        QCOMPARE(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        if (!acl.isEmpty()) {
            QProcess setfacl;
            setfacl.setProcessChannelMode(QProcess::MergedChannels);
            setfacl.start("setfacl", {"-m", named(acl), QString::fromStdString(path)});
            QVERIFY2(setfacl.waitForFinished() && setfacl.exitStatus() == QProcess::NormalExit &&
                         setfacl.exitCode() == 0,
                     qPrintable("setfacl (package acl): " + setfacl.errorString() + " " + setfacl.readAll()));
        }

        const SettingsFiles files = machineWide ? SettingsFiles{path, absent("usuario-ausente.ini"), false}
                                                : SettingsFiles{absent("equipo-ausente.ini"), path, true};
        Outcome<StartupSettings, std::string> read = Outcome<StartupSettings, std::string>::failure("not read");
        {
            const ActingAs as(users->name(reader));
            read = readStartupSettings(files);
        }
        if (problem.isEmpty()) {
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
            QCOMPARE(read->ServerPasswordGiven, password);
            return;
        }
        expectRefused(read, path, problem);
        if (QTest::currentTestFailed())
            return;
        const QString message = QString::fromStdString(read.error());
        QVERIFY2(message.contains(named(fix).replace("PATH", QString::fromStdString(path))), qPrintable(message));
#endif
    }

    // The same rules on Windows, by owner and access list, as far as Wine keeps them:
    // each row's security descriptor in SDDL, ME standing for the test's user and
    // OTHER for a user of no account here.
    void windowsOwnersAndAccessLists_data()
    {
        QTest::addColumn<bool>("machineWide");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("problem");  // a part of the message; empty when the file is read

        const QString mine = "O:MED:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;ME)";
        const QString administrators = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";
        const QString othersChange = "Otros usuarios pueden cambiar el archivo de configuraci\u00f3n";
        QTest::newRow("mine alone") << false << true << mine << "";
        QTest::newRow("mine, everybody reads") << false << false << mine + "(A;;FR;;;WD)"
                                               << "";
        QTest::newRow("mine, Users may change") << false << false << mine + "(A;;FRFW;;;BU)" << othersChange;
        QTest::newRow("mine, everybody may change") << false << false << mine + "(A;;FRFW;;;WD)" << othersChange;
        QTest::newRow("mine, another user may change") << false << false << mine + "(A;;FRFW;;;OTHER)" << othersChange;
        QTest::newRow("mine, everybody may change its access list")
            << false << false << mine + "(A;;FRWD;;;WD)" << othersChange;
        QTest::newRow("another user's") << false << false << "O:OTHERD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;ME)"
                                        << "pertenece a otro usuario";
        QTest::newRow("machine-wide: the administrators', Users read")
            << true << false << administrators + "(A;;FR;;;BU)"
            << "";
        QTest::newRow("machine-wide: another user's")
            << true << false << "O:OTHERD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)"
            << "pertenece a otro usuario";
        QTest::newRow("machine-wide with a password: the administrators', the user reads")
            << true << true << administrators + "(A;;FR;;;ME)"
            << "";
        QTest::newRow("machine-wide with a password: Users read")
            << true << true << administrators + "(A;;FR;;;ME)(A;;FR;;;BU)"
            << "guarda una contrase\u00f1a y otros usuarios pueden leerlo";
    }
    void windowsOwnersAndAccessLists()
    {
#ifndef _WIN32
        QSKIP("Windows owners and access lists; whoMayReadOrChangeIt holds the POSIX rules");
#else
        QFETCH(bool, machineWide);
        QFETCH(bool, password);
        QFETCH(QString, security);
        QFETCH(QString, problem);
        const std::string path = writeFile(
            "acceso.ini", password ? kComplete : QByteArray("ServerAddress=db.local\nAccessCodeHash=") + kHash + "\n",
            letOnlyTheOwnerRead);
        const QString me = currentUserSid();
        QVERIFY(!me.isEmpty());
        security.replace("OTHER", "S-1-5-21-1004336348-1177238915-682003330-1001").replace("ME", me);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(security.utf16()),
                                                                     SDDL_REVISION_1, &descriptor, nullptr));
        const bool set = SetFileSecurityW(
            QString::fromStdString(path).toStdWString().c_str(),
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
        const DWORD error = GetLastError();
        LocalFree(descriptor);
        if (!set && error == ERROR_INVALID_OWNER)
            QSKIP("this system lets no one give a file to another owner");
        QVERIFY2(set, qPrintable(QString::number(error)));
        if (!keptAsSet(path, security))
            QSKIP("this system does not keep such an owner or entry: Wine keeps only the running user as owner, "
                  "and rights only for the owner, SYSTEM and Everyone, as the file's Unix mode holds them");

        const SettingsFiles files = machineWide ? SettingsFiles{path, absent("usuario-ausente.ini"), false}
                                                : SettingsFiles{absent("equipo-ausente.ini"), path, true};
        const Outcome<StartupSettings, std::string> read = readStartupSettings(files);
        if (problem.isEmpty()) {
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
            return;
        }
        expectRefused(read, path, problem);
#endif
    }

    void onlyAFileWillDo()
    {
        expectRefused(QDir::toNativeSeparators(dir.path()).toStdString(), "no es un archivo");
        expectRefused(QDir::toNativeSeparators(dir.filePath("ninguno.ini")).toStdString(), "No se puede leer");
#ifndef _WIN32
        // A pipe with no writer: refused at once, not waited on.
        const std::string pipe = dir.filePath("tuberia").toStdString();
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        expectRefused(pipe, "no es un archivo");
#endif
    }
};

QTEST_APPLESS_MAIN(TestStartupSettings)
#include "test_startupsettings.moc"
