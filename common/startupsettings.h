#pragma once

#include "common/loginmethod.h"
#include "common/outcome.h"
#include "common/secret.h"
#include "common/tlsmode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the program needs to know at start; read once and passed to whoever needs it.
// The access code itself is never stored, only its password hash.
struct StartupSettings {
    std::string ServerAddress;
    unsigned ServerPort = 3306;
    std::string ServerUser = "usuario_sistemas";
    Secret ServerPassword;
    std::string AccessCodeHash;
    std::string SpreadsheetCommand;  // empty: the desktop's default application for .xlsx
    // Seconds a statement may wait on a silent server before it counts as lost.
    unsigned ServerTimeout = 600;
    TlsMode ServerTls = TlsMode::Preferred;
    std::string ServerCaFile;  // for ServerTls=verify; empty: the system's authorities
    // Whether a settings file gave ServerPassword; without it the keyring keeps the password.
    bool ServerPasswordGiven = false;
    // Kerberos: no password at all, the account the user's login name unless ServerUser is
    // given (core/opening.h).
    LoginMethod ServerLogin = LoginMethod::Password;
    bool ServerUserGiven = false;
};

// Where the settings come from: the machine-wide file, which IT deploys once for every
// user of the PC, then the user's, whose keys replace the machine's one by one.
struct SettingsFiles {
    std::string machine;
    std::string user;
    // The user named the file (--config or ENSAYOS_CONFIG), so it must be there; the
    // default one may be missing when the machine-wide file is not.
    bool userNamed = false;
};

// The machine-wide file (/etc/ensayos/ensayos.ini, %ProgramData%\ensayos\ensayos.ini)
// and the user's: `--config FILE` when given, else $ENSAYOS_CONFIG, else ensayos.ini in
// the per-user settings folder (%APPDATA%\ensayos on Windows, ~/.config/ensayos elsewhere).
SettingsFiles locateSettingsFiles(const std::optional<std::string>& configOption);

// The settings, or a Spanish message that names the file and the key or the line, and
// never a value: a file may hold a password. A key is named only when it is one of the
// program's own, since whatever else stands before an "=" may be part of a value.
// A file that holds ServerPassword must be private: the user's readable by its owner
// alone, the machine-wide one changeable by administrators alone and readable by no
// other user. Every file must be the reader's or the administrators', and no one else
// may change it: it chooses the program that opens workbooks and the server that the
// keyring's password goes to.
Outcome<StartupSettings, std::string> readStartupSettings(const SettingsFiles& files);

// The text of a settings file and the path that names it in messages.
struct SettingsText {
    std::string_view text;
    std::string path;
};
// The settings from the texts of files in order, a later file's key replacing an
// earlier one's.
Outcome<StartupSettings, std::string> parseStartupSettings(const std::vector<SettingsText>& files);
