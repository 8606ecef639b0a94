#pragma once

struct AppState;

// The one search: access check, measurement titles, then the entries into the grid.
void buscarEnsayos(AppState& state);
