#pragma once

#include "common/startupsettings.h"
#include "data/dbsession.h"
#include "sistemas/abm/appstate.h"

#include <optional>
#include <string>
#include <vector>

// The program's entry once the settings are read: connects, loads the lists, shows
// the window and runs the event loop. It never returns: every end of the program
// ends the process, with exit code 0 but when no server or no database answered (4).
[[noreturn]] void MAIN(const StartupSettings& settings);

// What comes before MAIN: reads the settings files (the user's given by `configFile`
// when set) and finds the server's password. A problem with either is told on the
// terminal and in a box, and ends the program with exit code 1.
[[noreturn]] void startFromSettings(const std::optional<std::string>& configFile);

// How the session reaches the server, from the settings.
ConnectionOptions connectionOptions(const StartupSettings& settings);

// The pieces of start-up, in their order.
std::vector<SortOption> sortOptions();
// The catalogue in the server's order; a failed query gives the catalogue it read so
// far, empty, with why. A cancel through `cancellation` ends the statement.
struct Catalogue {
    std::vector<CatalogEntry> entries;
    std::optional<SessionFailure> failure;
};
Catalogue loadCatalogue(DbSession& session, Cancellation* cancellation = nullptr);
std::string catalogueFailureText(const SessionFailure& failure);
// Connecting, selecting the database and reading the catalogue, as start-up does them:
// how far it got, and the catalogue. A cancel through `cancellation` breaks off the step
// that waits: the wait for a server, the database's selection or the catalogue's
// statement.
struct Opening {
    enum class Reached { Nothing, Server, Database };
    Reached reached = Reached::Nothing;
    Catalogue catalogue;
};
Opening openSession(DbSession& session, const StartupSettings& settings, Cancellation* cancellation = nullptr);
// What is said when the server or the database could not be reached, in its order.
std::vector<std::string> openingFailureTexts(DbSession& session, Opening::Reached reached);

// The main window over the lists, its search and its export bound to `state`; built hidden.
FormMain* buildMainWindow(AppState& state);

// "Planilla": the grid, from its selected row, into a new spreadsheet.
void planilla(AppState& state);
