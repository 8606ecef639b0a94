/*
 * Keeps the password as a generic credential, one per target name, through the Credential Manager
 * calls. Reading, storing and forgetting build the same target name, so they reach the same entry,
 * and turn a failed call into a KeyringFailure through the thread's last error. None of them
 * reports Locked here.
 */
#include "common/passwordstore.h"

#include "common/widetext_windows.h"

#include <windows.h>

#include <wincred.h>

namespace {

using Read = Outcome<Secret, KeyringFailure>;
using Done = Outcome<void, KeyringFailure>;

std::wstring targetName(const ServerAccount& account) { return wideText("ensayos/" + keyringEntryName(account)); }

KeyringFailure lastFailure()
{
    // Must run straight after the failed call, since a later Windows call may overwrite the code.
    // Any code but the two tested below counts as NoKeyring.
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND)
        return {KeyringProblem::NotFound, {}};
    if (error == ERROR_ACCESS_DENIED)
        return {KeyringProblem::Refused, "error " + std::to_string(error)};
    return {KeyringProblem::NoKeyring, "error " + std::to_string(error)};
}

}  // namespace

std::string keyringName() { return "el Administrador de credenciales de Windows"; }

Read readKeyringPassword(const ServerAccount& account)
{
    CREDENTIALW* credential = nullptr;
    if (!CredReadW(targetName(account).c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return Read::failure(lastFailure());
    // The blob has a size and no promised terminator, so the length is passed.
    Secret password(
        std::string_view(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize));
    // Wiped before CredFree, while the memory is still ours to write.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return password;
}

Done storeKeyringPassword(const ServerAccount& account, const Secret& password)
{
    // The credential only points at these strings and the blob, so they must outlive CredWriteW.
    std::wstring target = targetName(account);
    std::wstring user = wideText(account.user);
    Secret blob = password;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.view().size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<char*>(blob.c_str()));
    // This PC only: the password does not travel with a roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // An entry with the same target and type is overwritten.
    const bool written = CredWriteW(&credential, 0);
    const KeyringFailure failure = written ? KeyringFailure{} : lastFailure();
    if (!written)
        return Done::failure(failure);
    return {};
}

Done forgetKeyringPassword(const ServerAccount& account)
{
    if (!CredDeleteW(targetName(account).c_str(), CRED_TYPE_GENERIC, 0))
        return Done::failure(lastFailure());
    return {};
}
