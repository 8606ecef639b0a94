#pragma once

#include "common/startupsettings.h"
#include "core/opening.h"
#include "data/dbsession.h"

#include <string>
#include <vector>

class FormMain;

// Made by start-up and held until the process ends; only start-up writes it.
struct AppState {
    StartupSettings settings;
    DbSession OSERVER;
    std::vector<CatalogEntry> AENSAYOS;
    std::vector<SortOption> AORDEN;
    FormMain* OFORMMAIN = nullptr;
};
