#pragma once

#include <QString>

// Who may read a file, set the way each platform keeps it: mode bits on POSIX, an
// access list on Windows.
// Only the user who runs the tests (and, on Windows, SYSTEM and Administrators).
bool letOnlyTheOwnerRead(const QString& path);
// Everybody.
bool letEverybodyRead(const QString& path);
