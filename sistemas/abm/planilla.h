#pragma once

#include "core/sheet/exportsheet.h"

class GridEnsayos;
class QWidget;
struct AppState;

// What "Planilla" copies of the grid: from the selected row (the first without a
// selection) to the last, every column in its place on screen, each with its header.
ExportSheet gridSheet(const GridEnsayos& grid);

// Opens a target of `opener`, copies the sheet into its new workbook and shows it, all
// as one job of long work (ui/longwork.h) over `owner`: its progress past a second, and
// "Cancelar", which leaves nothing behind. Rows past the sheet's limit are left out and
// counted in a message.
void exportSheet(const ExportSheet& sheet, TargetOpener& opener, QWidget* owner, int mostDataRows = kMostDataRows);

// "Planilla": the grid, from its selected row, into a new spreadsheet.
void planilla(AppState& state);
