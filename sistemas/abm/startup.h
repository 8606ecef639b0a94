#pragma once

#include "common/startupsettings.h"
#include "sistemas/abm/appstate.h"

#include <optional>
#include <string>

// The program's entry once the settings are read: connects, loads the lists, shows
// the window and runs the event loop. It never returns: every end of the program
// ends the process, with exit code 0 but when no server or no database answered (4).
[[noreturn]] void MAIN(const StartupSettings& settings);

// What comes before MAIN: reads the settings files (the user's given by `configFile`
// when set) and finds the server's password. A problem with either is told on the
// terminal and in a box, and ends the program with exit code 1.
[[noreturn]] void startFromSettings(const std::optional<std::string>& configFile);

// The main window over the lists, its search and its export bound to `state`; built hidden.
FormMain* buildMainWindow(AppState& state);
