#pragma once

#include "outcome.h"

#include <optional>
#include <string>
#include <string_view>

// Files read and written so that nothing planted in their place is followed or leaked.

// Why a file that holds a secret was not read.
enum class PrivateFileProblem {
    CannotOpen,
    NotAFile,       // a folder, a pipe, a device
    OthersCanRead,  // POSIX: group or other bits; Windows: an access entry for anyone else
    OtherOwner,     // not the user running the program
};

// The whole content of a regular file that only the user running the program can read:
// on POSIX mode 0600 or stricter and owned by that user; on Windows an access list that
// lets no one but its owner, SYSTEM and Administrators read it, and that user its owner.
// The checks are made on the file that was opened, so nothing can be swapped in between,
// and nothing blocks on a pipe.
Outcome<std::string, PrivateFileProblem> readPrivateFile(const std::string& path);

// The content of a file that is a regular file itself: a link, a folder, a pipe or a
// missing file gives nothing, so nothing planted there is ever read.
std::optional<std::string> readRegularFile(const std::string& path);

// Puts `content` in the place of `path`: written to a new file next to it, made
// exclusively (no link or file in the way is followed) and readable by the user only,
// then renamed over `path`, which replaces a link rather than writing through it.
Outcome<void> replaceFile(const std::string& path, std::string_view content);

// Whether `path` itself, not what a link there points to, is a folder owned by the user
// running the program.
bool isOwnFolder(const std::string& path);
