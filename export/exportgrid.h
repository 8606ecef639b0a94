#pragma once

#include "common/cancellation.h"
#include "common/outcome.h"
#include "export/sheettarget.h"
#include "ui/grid/gridcolumns.h"

#include <functional>
#include <string>
#include <vector>

class GridEnsayos;
class QWidget;
class RowStore;

// What one export copies into a sheet: grid columns in the order of the sheet's columns
// from A, with their header texts, and the rows from `firstRow` (numbered from 0) on.
struct ExportSheet {
    std::vector<GridColumn> columns;
    std::vector<std::string> headers;  // UTF-8, one per column
    const RowStore* rows = nullptr;
    int firstRow = 0;
    int rowCount = 0;
};

// What "Planilla" copies of the grid: from the selected row (the first without a
// selection) to the last, every column in its place on screen, each with its header.
ExportSheet gridSheet(const GridEnsayos& grid);

// The sheet into `target`, step after step up to the saved workbook, at most
// `mostDataRows` data rows; the first step that fails ends it with its reason. Each
// row written is counted through `written`. A cancel ends it between two steps or rows,
// without a failure: the caller tells.
Outcome<void> copySheet(const ExportSheet& sheet, SheetTarget& target, const Cancellation& cancellation,
                        int mostDataRows, const std::function<void(int written)>& written);

// What a sheet that holds only part of the rows says: how many went and how many not.
std::string rowLimitMessage(int mostDataRows, int copied, int leftOut);

// Opens a target of `opener`, copies the sheet into its new workbook and shows it, all
// as one job of long work (ui/longwork.h) over `owner`: its progress past a second, and
// "Cancelar", which leaves nothing behind. Rows past the sheet's limit are left out and
// counted in a message.
void exportSheet(const ExportSheet& sheet, TargetOpener& opener, QWidget* owner, int mostDataRows = kMostDataRows);

// Where "Planilla" copies to: a workbook file among the user's documents (documentsPlace)
// handed to `spreadsheetCommand` (the desktop's default application when empty); on
// Windows without a command, Excel itself.
std::shared_ptr<TargetOpener> spreadsheetOpener(const std::string& spreadsheetCommand);
