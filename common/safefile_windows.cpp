#include "common/safefile.h"

#include "common/handle_windows.h"
#include "common/secret.h"
#include "common/widetext_windows.h"

#include <algorithm>

#include <windows.h>

#include <aclapi.h>

#include <memory>
#include <random>

namespace {

using Read = Outcome<CheckedFile, FileProblem>;

struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// Reads the thread's last error, a value that later system calls may overwrite.
std::string lastErrorText()
{
    wchar_t* text = nullptr;
    // The system allocates the text, hence LocalFree below. IGNORE_INSERTS leaves placeholders
    // such as %1 alone, there being no arguments to fill them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = length ? utf8Text({text, length}) : std::string("error ") + std::to_string(GetLastError());
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", fit to stand inside another sentence.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.'))
        result.pop_back();
    return result;
}

// Everything from the file's position to its end; none when a read fails.
std::optional<std::string> readToEnd(HANDLE file)
{
    return readLeavingNoCopies([file](char* into, std::size_t room) -> long long {
        DWORD n = 0;
        // ReadFile counts in 32 bits, so a request is capped at 1 MiB and the cast cannot cut a
        // larger size short. The caller loops, so a capped read only means another turn.
        const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 20));
        return ReadFile(file, into, asked, &n, nullptr) ? static_cast<long long>(n) : -1;
    });
}

// The user this process runs as; empty when the token cannot be read.
std::unique_ptr<char[]> currentUser()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return nullptr;
    const Handle token(raw);
    DWORD size = 0;
    // Called without a buffer, this fails but sets the size needed; the second call fills the
    // buffer. If no size comes back, the second call fails too and the result is null.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size))
        return nullptr;
    // The SID inside TOKEN_USER points into this same buffer, so callers must keep the buffer for
    // as long as they use the SID.
    return buffer;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

bool isAdministration(PSID sid)
{
    return isWellKnown(sid, WinLocalSystemSid) || isWellKnown(sid, WinBuiltinAdministratorsSid);
}

// Whether the program runs with an administrator's rights: the owner of a file may
// always change who may change it, so a file of the reader's own is the administrators'
// only when the reader is one, elevated.
bool readerIsAdministrator()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    const Handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof elevation;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, size, &size) && elevation.TokenIsElevated;
}

constexpr ACCESS_MASK kReading = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;
// WRITE_DAC and WRITE_OWNER count as changing because their holder can grant themselves the rest.
// A plain read grant, mask 0x120089, shares the bit FILE_READ_DATA with kReading and none with
// kChanging.
constexpr ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE |
                                  GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

// Whether an entry of the access list lets someone for whom `allowed` is false do any of
// `what`; an entry that cannot be read counts as one.
template <typename Allowed>
bool grantsAnyoneElse(PACL dacl, ACCESS_MASK what, Allowed allowed)
{
    // An empty list has no entries and so grants nobody anything; a null list means the opposite
    // and must be handled before calling this.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            return true;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Such an entry only serves to be passed on to children and gives no access to the object
        // itself.
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
            break;
        // Denials are skipped, not subtracted from grants. The answer errs on the strict side: a
        // grant that an earlier denial cancels still counts.
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            continue;
        default:
            // A grant of another shape (an object's, a conditional one) could be anyone's.
            return true;
        }
        const auto* grant = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The SID is stored inline from SidStart on. One shared bit of the mask is enough, so a
        // grant of more than `what` counts as well.
        if ((grant->Mask & what) && !allowed(const_cast<DWORD*>(&grant->SidStart)))
            return true;
    }
    return false;
}

}  // namespace

Read readCheckedFile(const std::string& path)
{
    const std::wstring wide = wideText(path);
    // Asked before opening, because CreateFileW without backup semantics refuses a folder, and
    // that would be reported as CannotOpen instead of NotAFile.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Read::failure(FileProblem::NotAFile);
    // READ_CONTROL is what lets GetSecurityInfo read the owner and the list. Sharing for reading
    // alone keeps writers out until the handle closes; if one already has the file open, this call
    // fails and gives CannotOpen.
    const Handle file(CreateFileW(wide.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return Read::failure(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileProblem::Missing
                                                                                            : FileProblem::CannotOpen);
    }
    // Pipes and devices can be opened by a path too, but are not files on a disk.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return Read::failure(FileProblem::NotAFile);

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return Read::failure(FileProblem::CannotOpen);
    // `owner` and `dacl` point into the descriptor, so it must live until the last comparison
    // below.
    const std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const std::unique_ptr<char[]> user = currentUser();
    if (!user)
        return Read::failure(FileProblem::CannotOpen);
    const PSID me = reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid;

    FileAccess access;
    // The reader is tried first: a process running as LocalSystem that owns the file gets Reader,
    // not Administrators.
    access.owner = owner && EqualSid(owner, me)       ? FileOwner::Reader
                   : owner && isAdministration(owner) ? FileOwner::Administrators
                                                      : FileOwner::SomeoneElse;
    // No access list at all lets everyone in.
    if (dacl) {
        const auto readerOrAdministration = [&](PSID who) { return EqualSid(who, me) || isAdministration(who); };
        // The owner is let through here, whoever that is. A file of another user that only its
        // owner and the reader can read gives othersMayRead false, so callers must look at
        // access.owner too.
        access.othersMayRead = grantsAnyoneElse(
            dacl, kReading, [&](PSID who) { return readerOrAdministration(who) || (owner && EqualSid(who, owner)); });
        // An elevated reader is one of the administrators.
        const bool readerAdministers = readerIsAdministrator();
        const auto administers = [&](PSID who) {
            return isAdministration(who) || (readerAdministers && EqualSid(who, me));
        };
        // The owner is tested besides the entries, since an owner can rewrite the list. A file
        // owned by an unelevated reader therefore fails even when its entries let only
        // administrators write.
        access.onlyAdministratorsWrite = owner && administers(owner) && !grantsAnyoneElse(dacl, kChanging, administers);
        access.onlyReaderAndAdministratorsRead = !grantsAnyoneElse(dacl, kReading, readerOrAdministration);
        access.onlyReaderAndAdministratorsWrite =
            access.owner != FileOwner::SomeoneElse && !grantsAnyoneElse(dacl, kChanging, readerOrAdministration);
    } else {
        access.othersMayRead = true;
    }

    std::optional<std::string> content = readToEnd(file.get());
    if (!content)
        return Read::failure(FileProblem::CannotOpen);
    return CheckedFile{std::move(*content), access};
}

std::optional<std::string> readRegularFile(const std::string& path)
{
    // Opening the reparse point itself, not what it points to.
    const Handle file(CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // The order matters: the handle is tested before it is used, and the attributes are read only
    // after the call that fills `info`. A link shows up as a reparse point and gives none.
    if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    return readToEnd(file.get());
}

Outcome<void, std::string> replaceFile(const std::string& path, std::string_view content)
{
    std::random_device random;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wideText(path + "." + std::to_string(random()) + ".tmp");
        // CREATE_NEW fails on anything already there, a link included. The folder's
        // inherited access list keeps the file to its user.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return Outcome<void, std::string>::failure(lastErrorText());
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), wideText(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const std::string error = lastErrorText();
        DeleteFileW(temporary.c_str());
        return Outcome<void, std::string>::failure(error);
    }
    return {};
}

bool isOwnFolder(const std::string& path)
{
    // Backup semantics are what allow a folder to be opened at all. With the reparse flag a
    // junction is opened itself, and then refused below, instead of its target being judged.
    const Handle folder(CreateFileW(wideText(path).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(folder.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const std::unique_ptr<char[]> user = currentUser();
    return user && owner && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid);
}
