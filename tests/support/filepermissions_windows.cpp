#include "tests/support/filepermissions.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>

namespace {

enum class Access { OwnerOnly, EverybodyReads, AdministratorsChange, EverybodyChanges };

// A new access list for the file, not inherited: full control for SYSTEM and
// Administrators; for the user full control, or reading alone when only administrators
// change the file; for Everyone reading or changing when asked.
bool setAccess(const QString& path, Access access)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto user = std::make_unique<char[]>(size);
    const bool gotUser = GetTokenInformation(token, TokenUser, user.get(), size, &size);
    CloseHandle(token);
    if (!gotUser)
        return false;

    const auto wellKnown = [](WELL_KNOWN_SID_TYPE type, std::unique_ptr<char[]>& buffer) {
        DWORD length = SECURITY_MAX_SID_SIZE;
        buffer = std::make_unique<char[]>(length);
        return CreateWellKnownSid(type, nullptr, buffer.get(), &length) ? static_cast<PSID>(buffer.get()) : nullptr;
    };
    std::unique_ptr<char[]> systemBuffer, adminsBuffer, everyoneBuffer;
    PSID sids[] = {reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, wellKnown(WinLocalSystemSid, systemBuffer),
                   wellKnown(WinBuiltinAdministratorsSid, adminsBuffer), wellKnown(WinWorldSid, everyoneBuffer)};
    EXPLICIT_ACCESS_W entries[4] = {};
    const bool everyone = access == Access::EverybodyReads || access == Access::EverybodyChanges;
    const int count = everyone ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        entries[i].grfAccessPermissions = GENERIC_ALL;
        if (i == 0 && access == Access::AdministratorsChange)
            entries[i].grfAccessPermissions = GENERIC_READ;
        if (i == 3)
            entries[i].grfAccessPermissions =
                access == Access::EverybodyChanges ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        entries[i].grfAccessMode = SET_ACCESS;
        entries[i].grfInheritance = NO_INHERITANCE;
        entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[i].Trustee.ptstrName = static_cast<LPWSTR>(sids[i]);
    }
    PACL acl = nullptr;
    if (SetEntriesInAclW(static_cast<ULONG>(count), entries, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    std::wstring name = path.toStdWString();
    const DWORD result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, acl, nullptr);
    LocalFree(acl);
    return result == ERROR_SUCCESS;
}

}  // namespace

bool letOnlyTheOwnerRead(const QString& path) { return setAccess(path, Access::OwnerOnly); }
bool letEverybodyRead(const QString& path) { return setAccess(path, Access::EverybodyReads); }
bool letAdministratorsAloneChange(const QString& path) { return setAccess(path, Access::AdministratorsChange); }
bool letEverybodyChange(const QString& path) { return setAccess(path, Access::EverybodyChanges); }

bool runsAsAdministrator()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof elevation;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, size, &size) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}
