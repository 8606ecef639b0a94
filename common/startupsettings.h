#pragma once

#include <optional>
#include <string>

// What the program needs to know at start; read once and passed to whoever needs it.
// The access code itself is never stored, only its libsodium password hash.
struct StartupSettings {
    std::string ServerAddress;
    unsigned ServerPort = 3306;
    std::string ServerUser = "usuario_sistemas";
    std::string ServerPassword;
    std::string AccessCodeHash;
    std::string SpreadsheetCommand;  // empty: the desktop's default application for .xlsx
    std::string sourceFile;          // where the settings came from, for messages
};

struct SettingsLoad {
    std::optional<StartupSettings> settings;
    std::string error;  // Spanish, names the file and the key; empty on success
};

// The settings file: `--config FILE` when given, else $ENSAYOS_CONFIG, else
// ensayos.ini in the per-user configuration folder.
std::string locateSettingsFile(const std::optional<std::string>& configOption);

SettingsLoad readStartupSettings(const std::string& path);

// The typed code, already trimmed, against the stored hash: same length, same
// characters, case distinct.
bool accessCodeMatches(const std::string& accessCodeHash, const std::string& typed);

// The line to store as AccessCodeHash, or an error text in Spanish.
struct HashedCode {
    std::string hash;
    std::string error;
};
HashedCode hashAccessCode(const std::string& code);
