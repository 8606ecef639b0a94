#pragma once

#include "outcome.h"

#include <string>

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
