#pragma once

#include "common/date.h"
#include "common/outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// What the program is asked to do. Every command but Run answers on the terminal,
// without a display; only Export and ListAssays connect.
enum class Command { Run, Help, Version, HashAccessCode, StorePassword, ForgetPassword, Export, ListAssays };

// The search that --export writes: the assay's code as the catalogue has it, without the
// blanks that fill it; the range, none for the window's defaults; the sort option's place
// among the window's three.
struct ExportRequest {
    std::string file;
    std::string assay;
    std::optional<Date> from;
    std::optional<Date> to;
    std::size_t order = 0;
};

struct CommandLine {
    Command command = Command::Run;
    std::optional<std::string> configFile;
    ExportRequest exportRequest;  // for Command::Export
};

// The program's arguments, its own name first; or a Spanish message for the terminal.
Outcome<CommandLine, std::string> parseCommandLine(const QStringList& arguments);

// The days an export searches, both included.
struct DateRange {
    Date first;
    Date last;
};
// The request's days on `today`, the window's where it gives none; or, when the first
// comes after the last, a Spanish message that names the two.
Outcome<DateRange, std::string> exportRange(const ExportRequest& request, QDate today);

// What --help prints; the Linux package's man page is made from the same text.
QString helpText();
// What --version prints: the program's name and version, from the build.
QString versionText();
