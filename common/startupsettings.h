#pragma once

#include "outcome.h"
#include "tlsmode.h"

#include <optional>
#include <string>
#include <string_view>

// What the program needs to know at start; read once and passed to whoever needs it.
// The access code itself is never stored, only its password hash.
struct StartupSettings {
    std::string ServerAddress;
    unsigned ServerPort = 3306;
    std::string ServerUser = "usuario_sistemas";
    std::string ServerPassword;
    std::string AccessCodeHash;
    std::string SpreadsheetCommand;  // empty: the desktop's default application for .xlsx
    // Seconds a statement may wait on a silent server before it counts as lost.
    unsigned ServerTimeout = 600;
    TlsMode ServerTls = TlsMode::Preferred;
    std::string ServerCaFile;  // for ServerTls=verify; empty: the system's authorities
};

// The settings file: `--config FILE` when given, else $ENSAYOS_CONFIG, else
// ensayos.ini in the per-user settings folder (%APPDATA%\ensayos on Windows,
// ~/.config/ensayos elsewhere).
std::string locateSettingsFile(const std::optional<std::string>& configOption);

// The settings, or a Spanish message that names the file and the key or the line, and
// never a value: the file holds a password. A key is named only when it is one of the
// program's own, since whatever else stands before an "=" may be part of a value.
Outcome<StartupSettings> readStartupSettings(const std::string& path);
// The same from the text of a settings file that `path` names.
Outcome<StartupSettings> parseStartupSettings(std::string_view text, const std::string& path);
