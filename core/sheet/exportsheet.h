#pragma once

#include "common/cancellation.h"
#include "common/outcome.h"
#include "core/sheet/sheettarget.h"
#include "core/table/gridcolumns.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FoundEntries;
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

// The sheet of `rows` from `firstRow` to the last, in `columns` with their `headers`.
ExportSheet sheetOf(std::vector<GridColumn> columns, std::vector<std::string> headers, const RowStore& rows,
                    int firstRow);
// What "Planilla" copies right after a search: every row, the columns in their first
// order, each with the header the search gave it.
ExportSheet foundSheet(const FoundEntries& found);

// The sheet into `target`, step after step up to the saved workbook, at most
// `mostDataRows` data rows; the first step that fails ends it with its reason. The count
// of rows written is told through `written` now and then and after the last. A cancel
// ends it between two steps or rows, without a failure: the caller tells.
Outcome<void, SheetFailure> copySheet(const ExportSheet& sheet, SheetTarget& target, const Cancellation& cancellation,
                                      int mostDataRows, const std::function<void(int written)>& written);
// The same, with what a cancel or a failure leaves removed: what the target can take at
// once goes from the thread that cancels, since the program's end does not wait for a
// long last step; the rest goes on this thread, the one that opened the target, which
// destroys it and leaves `target` empty.
Outcome<void, SheetFailure> writeSheet(const ExportSheet& sheet, std::unique_ptr<SheetTarget>& target,
                                       Cancellation& cancellation, int mostDataRows,
                                       const std::function<void(int written)>& written);

// Where "Planilla" copies to: a workbook file among the user's documents (documentsPlace)
// handed to `spreadsheetCommand` (the desktop's default application when empty); on
// Windows without a command, Excel itself. Fails as makeCommandViewer does when the
// command's program is not there.
Outcome<std::shared_ptr<TargetOpener>, SheetFailure> spreadsheetOpener(const std::string& spreadsheetCommand);
