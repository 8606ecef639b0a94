#include "core/serverpassword.h"

namespace {

PasswordFailure keyringFailure(PasswordFailure::Action action, const ServerAccount& account, KeyringFailure failure,
                               const std::string& userFile)
{
    return {PasswordFailure::Kind::Keyring, action, keyringEntryName(account), std::move(failure), userFile, {}};
}

}  // namespace

ServerAccount serverAccount(const StartupSettings& settings)
{
    return {settings.ServerUser, settings.ServerAddress, settings.ServerPort};
}

Outcome<Secret, PasswordFailure> startupPassword(const StartupSettings& settings,
                                                 const std::optional<std::string>& configFile,
                                                 const std::string& userFile)
{
    using Found = Outcome<Secret, PasswordFailure>;
    if (settings.ServerPasswordGiven)
        return settings.ServerPassword;
    const ServerAccount account = serverAccount(settings);
    Outcome<Secret, KeyringFailure> kept = readKeyringPassword(account);
    if (kept)
        return std::move(*kept);
    // What the keyring adds about a failed reading stays out of start-up's message.
    if (kept.error().problem != KeyringProblem::NotFound)
        return Found::failure(
            keyringFailure(PasswordFailure::Action::Read, account, {kept.error().problem, {}}, userFile));
    return Found::failure({PasswordFailure::Kind::Missing,
                           PasswordFailure::Action::Read,
                           keyringEntryName(account),
                           {},
                           userFile,
                           configFile});
}

Outcome<void, PasswordFailure> storePassword(const StartupSettings& settings, const Secret& password,
                                             const std::string& userFile)
{
    const ServerAccount account = serverAccount(settings);
    const Outcome<void, KeyringFailure> stored = storeKeyringPassword(account, password);
    if (!stored)
        return Outcome<void, PasswordFailure>::failure(
            keyringFailure(PasswordFailure::Action::Store, account, stored.error(), userFile));
    return {};
}

Outcome<bool, PasswordFailure> forgetPassword(const StartupSettings& settings, const std::string& userFile)
{
    using Forgotten = Outcome<bool, PasswordFailure>;
    const ServerAccount account = serverAccount(settings);
    // Some keyrings remove nothing without a word; looking first tells the two apart.
    const Outcome<Secret, KeyringFailure> kept = readKeyringPassword(account);
    if (!kept && kept.error().problem == KeyringProblem::NotFound)
        return false;
    if (!kept)
        return Forgotten::failure(keyringFailure(PasswordFailure::Action::Forget, account, kept.error(), userFile));
    const Outcome<void, KeyringFailure> forgotten = forgetKeyringPassword(account);
    if (!forgotten)
        return Forgotten::failure(
            keyringFailure(PasswordFailure::Action::Forget, account, forgotten.error(), userFile));
    return true;
}
