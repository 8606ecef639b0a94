#pragma once

#include "common/outcome.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// What the program is asked to do. Every command but Run answers on the terminal,
// without a display and without connecting.
enum class Command { Run, Help, Version, HashAccessCode, StorePassword, ForgetPassword };

struct CommandLine {
    Command command = Command::Run;
    std::optional<std::string> configFile;
};

// The program's arguments, its own name first; or a Spanish message for the terminal.
Outcome<CommandLine> parseCommandLine(const QStringList& arguments);

// What --help prints; the Linux package's man page is made from the same text.
QString helpText();
// What --version prints: the program's name and version, from the build.
QString versionText();
