#pragma once

#include "common/cancellation.h"
#include "common/fieldvalue.h"
#include "common/outcome.h"
#include "common/startupsettings.h"
#include "core/serverpassword.h"
#include "data/dbsession.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the window and the command line do before a search: read the settings and find
// the server's password, open the session on the assays' database, read the catalogue.

// The settings files (the user's given by `configFile` when set) as start-up reads them,
// and the user's file, which the password's messages name; or the message of the reader
// (common/startupsettings.h) that says why they cannot be read.
struct ReadSettings {
    StartupSettings settings;
    std::string userFile;
};
Outcome<ReadSettings, std::string> readSettings(const std::optional<std::string>& configFile);
// The same with the server's password found, in ServerPassword; or why not. Under
// ServerLogin=kerberos no password is looked for, and the account is ServerUser when a
// file gives it, else the user's login name.
struct SettingsFailure {
    std::variant<std::string, PasswordFailure> why;
};
Outcome<StartupSettings, SettingsFailure> loadSettings(const std::optional<std::string>& configFile);

// How the session reaches the server, from the settings.
ConnectionOptions connectionOptions(const StartupSettings& settings);

// The database of the assays, selected once connected.
inline constexpr char kAssayDatabase[] = "tarvo";

// One row of the assay catalogue, exactly as the server delivered it (codes come
// filled with blanks to the column width and go back into the SQL that way).
struct CatalogEntry {
    FieldValue description;
    FieldValue code;
};

struct SortOption {
    std::string label;
    std::string orderBy;  // an ORDER BY list of the result query
};
std::vector<SortOption> sortOptions();

// The catalogue in the server's order, or why its statement failed. A cancel through
// `cancellation` ends the statement.
Outcome<std::vector<CatalogEntry>, SessionFailure> readCatalogue(DbSession& session,
                                                                 Cancellation* cancellation = nullptr);

// Why the session could not be opened: the step that failed, and how.
struct OpeningFailure {
    enum class Step { Server, Database, Catalogue };
    Step step;
    SessionFailure session;
};
// Connecting, selecting the database and reading the catalogue, one after the other: the
// catalogue, or where and why it stopped. A cancel through `cancellation` breaks off the
// step that waits: the wait for a server, the database's selection or the catalogue's
// statement.
Outcome<std::vector<CatalogEntry>, OpeningFailure> openSession(DbSession& session, const StartupSettings& settings,
                                                               Cancellation* cancellation = nullptr);
