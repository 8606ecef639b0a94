#pragma once

#include "common/outcome.h"
#include "common/passwordstore.h"
#include "common/startupsettings.h"

#include <optional>
#include <string>

// Where the server's password comes from: ServerPassword in a settings file wins, for
// files written before the keyring; without it, the keyring's entry for the settings'
// user, address and port.

ServerAccount serverAccount(const StartupSettings& settings);

// Why the password could not be had, kept or forgotten, as facts (core/messages.h puts
// them in words): none in a file nor in the keyring, or the keyring's own failure.
struct PasswordFailure {
    enum class Kind { Missing, Keyring };
    enum class Action { Read, Store, Forget };
    Kind kind;
    Action action;
    std::string entry;                      // the keyring entry's name
    KeyringFailure keyring;                 // for Keyring
    std::string userFile;                   // the user's settings file, where ServerPassword can go instead
    std::optional<std::string> configFile;  // --config's file, for the command that stores one
};

// The password start-up connects with. `configFile` is --config's file; `userFile` the
// user's settings file.
Outcome<Secret, PasswordFailure> startupPassword(const StartupSettings& settings,
                                                 const std::optional<std::string>& configFile,
                                                 const std::string& userFile);

// --store-password and --forget-password, the latter telling whether there was one.
Outcome<void, PasswordFailure> storePassword(const StartupSettings& settings, const Secret& password,
                                             const std::string& userFile);
Outcome<bool, PasswordFailure> forgetPassword(const StartupSettings& settings, const std::string& userFile);
