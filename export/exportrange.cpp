/*
 * Turns optional arguments into a complete range, settling each first row or column before the
 * last one, whose lower limit it is.
 */
#include "export/exportrange.h"

ExportRange settleExportRange(const ToExcelArguments& arguments, int rowCount, int selectedRow)
{
    ExportRange range;
    range.title = arguments.title.value_or(QString());

    const auto within = [](const std::optional<int>& n, int low, int high) { return n && *n >= low && *n <= high; };

    if (within(arguments.firstRow, 1, rowCount))
        range.firstRow = *arguments.firstRow;
    else
        range.firstRow = selectedRow >= 1 ? selectedRow : 1;
    // With 20 rows and firstRow 5, a lastRow of 3 is out of range and becomes 20.
    range.lastRow = within(arguments.lastRow, range.firstRow, rowCount) ? *arguments.lastRow : rowCount;

    if (within(arguments.firstColumn, 1, kGridColumnCount))
        range.firstColumn = *arguments.firstColumn;
    if (within(arguments.lastColumn, range.firstColumn, kGridColumnCount))
        range.lastColumn = *arguments.lastColumn;
    return range;
}
