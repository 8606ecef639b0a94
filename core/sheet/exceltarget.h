#pragma once

#include "core/sheet/automation.h"
#include "core/sheet/sheettarget.h"

#include <memory>

// Excel itself, through late binding: the header row in one Range.Value assignment,
// the data rows in blocks of whole rows, each block one assignment of a table, so that
// the calls to Excel do not grow with the cells. The header row and each block's cells
// of the text columns are formatted as text before their values arrive. The thread that
// opens the target enters an apartment of its own for Excel's objects, handles its
// messages after each table and leaves it when the target goes.
class ExcelOpener : public TargetOpener {
public:
    explicit ExcelOpener(std::shared_ptr<AutomationConnector> connector, int blockRows = kBlockRows);
    Outcome<std::unique_ptr<SheetTarget>, SheetFailure> open() override;

    // Rows per assignment: few enough calls, small enough tables to pass between processes.
    static constexpr int kBlockRows = 1000;

private:
    std::shared_ptr<AutomationConnector> connector_;
    int blockRows_;
};

inline constexpr const char* kSpreadsheetClass = "Excel.Application";

// "A1"-style name of a column from 1: A to Z, then AA and on.
std::string columnLetters(int column);
