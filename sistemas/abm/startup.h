#pragma once

#include "common/startupsettings.h"
#include "sistemas/abm/appstate.h"

#include <optional>
#include <string>
#include <vector>

// The program's entry once the settings are read: connects, loads the lists, shows
// the window and runs the event loop. It never returns: every end of the program
// ends the process with exit code 0.
[[noreturn]] void MAIN(const StartupSettings& settings);

// What comes before MAIN: reads the settings files (the user's given by `configFile`
// when set) and finds the server's password. A problem with either is told on the
// terminal and in a box, and ends the program with exit code 0 like every other end.
[[noreturn]] void startFromSettings(const std::optional<std::string>& configFile);

// How the session reaches the server, from the settings.
ConnectionOptions connectionOptions(const StartupSettings& settings);
// Runs the session's statements off the GUI thread; meanwhile the window keeps
// painting and only "Salir" or a close request reach it.
BlockingCallRunner statementRunner(const AppState& state);

// The pieces of start-up, in their order.
std::vector<SortOption> sortOptions();
// The catalogue in the server's order; a failed query is reported and reads as empty.
std::vector<CatalogEntry> loadCatalogue(DbSession& session);
// The main window over the lists, its search bound to `state`; built hidden.
FormMain* buildMainWindow(AppState& state);
