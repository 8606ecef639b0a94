#pragma once

#include "common/startupsettings.h"
#include "core/opening.h"
#include "sistemas/abm/flaggedsession.h"

#include <string>
#include <vector>

class FormMain;

// Made by start-up and held until the process ends; only start-up writes it.
struct AppState {
    StartupSettings settings;
    FlaggedSession OSERVER;
    std::vector<CatalogEntry> AENSAYOS;
    std::vector<SortOption> AORDEN;
    FormMain* OFORMMAIN = nullptr;
};
