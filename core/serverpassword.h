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

// The password start-up connects with, or the Spanish message that says how to give one.
// `configFile` is --config's file, for the command the message shows; `userFile` the
// user's settings file.
Outcome<Secret> startupPassword(const StartupSettings& settings, const std::optional<std::string>& configFile,
                                const std::string& userFile);

// --store-password and --forget-password: what to tell the user, or why it failed.
Outcome<std::string> storePassword(const StartupSettings& settings, const Secret& password,
                                   const std::string& userFile);
Outcome<std::string> forgetPassword(const StartupSettings& settings, const std::string& userFile);
