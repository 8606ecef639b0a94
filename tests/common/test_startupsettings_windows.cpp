#include "common/startupsettings.h"
#include "tests/common/settingsfiletest.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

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

class TestStartupSettingsWindows : public SettingsFileTest {
    Q_OBJECT
private slots:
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
    }
};

QTEST_APPLESS_MAIN(TestStartupSettingsWindows)
#include "test_startupsettings_windows.moc"
