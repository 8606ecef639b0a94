#pragma once

#include "ui/grid/gridensayos.h"

#include <QString>

// The part of the grid that one export copies: grid rows and display positions, all
// numbered from 1. An empty grid gives lastRow 0: no data rows.
struct ExportRange {
    QString title;
    int firstRow = 1;
    int lastRow = 0;
    int firstColumn = 1;
    int lastColumn = kGridColumnCount;

    friend bool operator==(const ExportRange&, const ExportRange&) = default;
};

// Each argument left empty or out of range takes its default: no title, the selected
// row (row 1 without a selection), the last row, display positions 1 to 16.
ExportRange settleExportRange(const ToExcelArguments& arguments, int rowCount, int selectedRow);
