#pragma once

#include "common/outcome.h"

#include <optional>
#include <string>
#include <string_view>

// Files read and written so that nothing planted in their place is followed or leaked.

// Why a file was not read.
enum class FileProblem {
    Missing,
    CannotOpen,
    NotAFile,  // a folder, a pipe, a device
};

// Who owns a file, as the program trusts it.
enum class FileOwner {
    Reader,          // the user running the program
    Administrators,  // root; SYSTEM or Administrators
    SomeoneElse,
};

// Who may read and change a file besides the user running the program (the reader),
// as the file that was opened says: its mode, access list and owner on POSIX, its owner
// and access list on Windows. The owner of a file may always change who may read and
// change it, so a file of someone else's counts as one that anyone may.
struct FileAccess {
    FileOwner owner = FileOwner::SomeoneElse;
    // Anyone but its owner: on POSIX any group or other bit, or any entry of its access
    // list; on Windows an entry that lets someone besides the owner, the reader, SYSTEM
    // and Administrators read it.
    bool othersMayRead = false;
    // Owned by root (SYSTEM, Administrators, or the reader when the reader is one of
    // them), and no one else may write it.
    bool onlyAdministratorsWrite = false;
    // No one may read it but root (SYSTEM, Administrators) and the reader; on POSIX a
    // group may read it when it is the reader's own: named after the reader, no one else
    // listed in it and no one else's primary group.
    bool onlyReaderAndAdministratorsRead = false;
    // Owned by the reader or root (SYSTEM, Administrators), and no one else may write it
    // (on POSIX, a group that is the reader's own aside): no one else could have written
    // what the file says.
    bool onlyReaderAndAdministratorsWrite = false;
    // On POSIX, access-list entries beyond the mode bits, which chmod alone does not
    // remove.
    bool extendedAccessList = false;
};

struct CheckedFile {
    std::string content;
    FileAccess access;
};

// The whole content of a regular file with who may read and change it, both taken from
// the file that was opened, so nothing can be swapped in between; nothing blocks on a
// pipe.
Outcome<CheckedFile, FileProblem> readCheckedFile(const std::string& path);

// The content of a file that is a regular file itself: a link, a folder, a pipe or a
// missing file gives nothing, so nothing planted there is ever read.
std::optional<std::string> readRegularFile(const std::string& path);

// Puts `content` in the place of `path`: written to a new file next to it, made
// exclusively (no link or file in the way is followed) and readable by the user only,
// then renamed over `path`, which replaces a link rather than writing through it.
Outcome<void, std::string> replaceFile(const std::string& path, std::string_view content);

// Whether `path` itself, not what a link there points to, is a folder owned by the user
// running the program.
bool isOwnFolder(const std::string& path);
