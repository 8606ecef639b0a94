#pragma once

#include <string>

// Where the user's settings file lives by default, and how its owner makes it private:
// the two things about the settings that differ between platforms.

// ensayos.ini in the per-user settings folder: ~/.config/ensayos on Linux,
// %APPDATA%\ensayos on Windows.
std::string userSettingsFile();

// The command that leaves `path` readable by its owner alone, as the user types it.
std::string ownerOnlyCommand(const std::string& path);
