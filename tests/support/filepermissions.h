#pragma once

#include <QString>

// Who may read a file, set the way each platform keeps it: mode bits on POSIX, an
// access list on Windows.
// Only the user who runs the tests (and, on Windows, SYSTEM and Administrators).
bool letOnlyTheOwnerRead(const QString& path);
// Everybody.
bool letEverybodyRead(const QString& path);
// For a machine-wide file: only administrators (root; SYSTEM and Administrators) may
// change it, and besides them only the user who runs the tests may read it. On POSIX
// the file keeps its owner: a test run as root makes it root's.
bool letAdministratorsAloneChange(const QString& path);
// Everybody may change it.
bool letEverybodyChange(const QString& path);

// Whether the tests run as an administrator (root; an elevated process on Windows), who
// alone makes files owned by the administrators.
bool runsAsAdministrator();
