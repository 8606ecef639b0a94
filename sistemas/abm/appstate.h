#pragma once

#include "common/fieldvalue.h"
#include "common/startupsettings.h"
#include "data/dbsession.h"

#include <string>
#include <vector>

class FormMain;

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

// Made by start-up and held until the process ends; only start-up writes it.
struct AppState {
    StartupSettings settings;
    DbSession OSERVER;
    std::vector<CatalogEntry> AENSAYOS;
    std::vector<SortOption> AORDEN;
    FormMain* OFORMMAIN = nullptr;
};
