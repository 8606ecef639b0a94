#pragma once

#include <string>

// Where the settings files live by default, and how a file is made private: the things
// about the settings that differ between platforms.

// ensayos.ini in the per-user settings folder: ~/.config/ensayos on Linux,
// %APPDATA%\ensayos on Windows.
std::string userSettingsFile();

// The command that leaves `path` readable by its owner alone, as the user types it.
std::string ownerOnlyCommand(const std::string& path);

// ensayos.ini in the machine's settings folder, read before the user's file:
// /etc/ensayos on Linux, %ProgramData%\ensayos on Windows.
std::string machineSettingsFile();

// The command that leaves the machine-wide file `path` changeable by administrators
// alone and readable by them and the user running the program, as an administrator
// types it for that user; `extendedAccessList`: the file has POSIX access-list entries
// to drop.
std::string administratorsOnlyCommand(const std::string& path, bool extendedAccessList);

// The command that leaves `path` changeable by no one but its owner and the
// administrators: as its owner types it, or as an administrator types it, who also
// takes the file over.
std::string othersMayNotChangeCommand(const std::string& path, bool byAdministrator);
