/*
 * Opens the file, takes its owner and access list from the open handle, compares them with the
 * user in the process token, and reads the content only when every test passes. Apart from the
 * early folder test, which goes by path, all checks concern the handle that is read. Whatever
 * cannot be determined, such as the token or an access entry, ends in CannotOpen, so doubt never
 * yields content.
 */
#include "privatefile.h"

#include "widetext_windows.h"

#include <windows.h>

#include <aclapi.h>

#include <memory>

namespace {

using Read = Outcome<std::string, PrivateFileProblem>;

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// For the security descriptor, which GetSecurityInfo allocates and the caller must release with
// LocalFree.
struct LocalFreer {
    void operator()(void* p) const { LocalFree(p); }
};

// The user this process runs as; empty when the token cannot be read.
std::unique_ptr<char[]> currentUser()
{
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return nullptr;
    const Handle token(raw);
    DWORD size = 0;
    // This call is expected to fail: it only reports the size needed, because the SID that follows
    // the structure varies in length.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size))
        return nullptr;
    return buffer;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// Whether an entry lets someone read the file.
bool grantsReading(ACCESS_MASK mask)
{
    // Generic rights are tested too, as an entry may hold them unmapped. One matching bit is
    // enough.
    return (mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED)) != 0;
}

}  // namespace

Read readPrivateFile(const std::string& path)
{
    const std::wstring wide = wideText(path);
    // CreateFileW without backup semantics fails on a folder, which would then be reported as
    // CannotOpen instead of NotAFile.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Read::failure(PrivateFileProblem::NotAFile);
    // READ_CONTROL is what lets GetSecurityInfo read the owner and access list. Sharing only
    // reading keeps others from opening the file for writing meanwhile.
    const Handle file(CreateFileW(wide.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return Read::failure(PrivateFileProblem::CannotOpen);
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return Read::failure(PrivateFileProblem::NotAFile);

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return Read::failure(PrivateFileProblem::CannotOpen);
    // owner and dacl point into this descriptor, so it must live until the entries have been
    // checked.
    const std::unique_ptr<void, LocalFreer> freeDescriptor(descriptor);
    const std::unique_ptr<char[]> user = currentUser();
    if (!user)
        return Read::failure(PrivateFileProblem::CannotOpen);
    // The SID lies inside the buffer that user holds.
    const PSID me = reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid;
    if (!owner || !EqualSid(owner, me))
        return Read::failure(PrivateFileProblem::OtherOwner);
    // No access list at all lets everyone in.
    if (!dacl)
        return Read::failure(PrivateFileProblem::OthersCanRead);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            return Read::failure(PrivateFileProblem::CannotOpen);
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        // The SID is stored inside the entry itself, starting at SidStart.
        const PSID who = const_cast<DWORD*>(&allowed->SidStart);
        if (!grantsReading(allowed->Mask) || EqualSid(who, me) || EqualSid(who, owner) ||
            isWellKnown(who, WinLocalSystemSid) || isWellKnown(who, WinBuiltinAdministratorsSid))
            continue;
        return Read::failure(PrivateFileProblem::OthersCanRead);
    }

    std::string content;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return Read::failure(PrivateFileProblem::CannotOpen);
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    return content;
}
