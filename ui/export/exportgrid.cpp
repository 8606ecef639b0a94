/*
 * Copies the chosen rows and columns of the grid into a spreadsheet through a SheetTarget, so the
 * same code serves whichever opener is given. The range is settled first, the opener then yields
 * the target, and the steps run in a fixed order: start, headers, data rows, column fit, title,
 * show. Each step returns an Outcome, and the first failure ends the export with its message.
 * makeGridExporter binds an opener to exportGrid for the grid to call.
 */
#include "exportgrid.h"

#include "defaultspreadsheet.h"
#include "exportrange.h"
#include "messagebox.h"
#include "sheettext.h"
#include "texthelpers.h"
#include "waitcursor.h"
#include "workbookviewer.h"
#include "xlsxtarget.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kSheetFont = "Arial";
constexpr double kSheetFontSize = 10;

bool fitsWholeNumber(double n)
{
    // NaN fails the first comparison and the infinities fail the range check, so the cast in
    // sheetValue cannot overflow: 12.0 passes, 12.5 and 3000000000 do not.
    return std::trunc(n) == n && n >= std::numeric_limits<std::int32_t>::min() &&
           n <= std::numeric_limits<std::int32_t>::max();
}

// The value a cell goes into the sheet as: a number of a column whose picture has no
// decimals (the entry number) as a whole number, the measurements with their decimals,
// texts as a workbook can hold them.
SheetValue sheetValue(const Cell& value, bool wholeNumbers, std::string& buffer)
{
    SheetValue out;
    switch (value.kind) {
    case Cell::Kind::Number:
        if (wholeNumbers && fitsWholeNumber(value.number)) {
            out.kind = SheetValue::Kind::WholeNumber;
            out.whole = static_cast<std::int32_t>(value.number);
        } else {
            out.kind = SheetValue::Kind::Number;
            out.number = value.number;
        }
        break;
    case Cell::Kind::Text:
        out.text = workbookText(value.text, buffer);
        // Cleaning can drop every character of a text; such a cell goes over as empty.
        out.kind = out.text.empty() ? SheetValue::Kind::Empty : SheetValue::Kind::Text;
        break;
    case Cell::Kind::Empty:
        break;
    }
    return out;
}

std::string sheetText(const QString& text)
{
    std::string buffer;
    // Must outlive the call below, since workbookText may return a view into it; the result is
    // copied before both locals go.
    const std::string utf8 = text.toStdString();
    return std::string(workbookText(utf8, buffer));
}

}  // namespace

void exportGrid(GridEnsayos& grid, const ToExcelArguments& arguments, TargetOpener& opener, int mostDataRows)
{
    const ExportRange range = settleExportRange(arguments, grid.itemCount(), grid.value());
    Outcome<std::unique_ptr<SheetTarget>> opened = opener.open();
    if (!opened) {
        msgStop(QString::fromStdString("Error: MS Excel not available. [" + opened.error() + "]"));
        return;
    }
    SheetTarget& target = **opened;
    // Copying a large grid takes a while; the spreadsheet takes over once it is shown.
    WaitCursor wait;

    const std::vector<int> order = grid.columnOrder();
    std::vector<GridColumn> columns;
    std::vector<bool> wholeNumbers;
    for (int p = range.firstColumn; p <= range.lastColumn; ++p) {
        // Column positions count from 1 and the order vector from 0, so position 3 is order[2].
        columns.push_back(static_cast<GridColumn>(order.at(static_cast<std::size_t>(p - 1))));
        wholeNumbers.push_back(columnDefinition(columns.back()).picture.decimals() == 0);
    }

    // A range that ends before it starts gives 0 rows; headers and title are still written. Rows 5
    // to 14 give 10.
    const int rows = std::max(0, range.lastRow - range.firstRow + 1);
    const int copied = std::min(rows, mostDataRows);
    // The lambda gathers the early returns, so the cursor and the message are handled in one place
    // below.
    const Outcome<void> written = [&]() -> Outcome<void> {
        if (auto started = target.startWorkbook(
                {kSheetFont, kSheetFontSize, sheetText(range.title), static_cast<int>(columns.size())});
            !started)
            return started;
        std::vector<std::string> headers;
        for (const GridColumn column : columns)
            headers.push_back(sheetText(grid.header(static_cast<int>(column))));
        if (auto header = target.writeHeaderRow(headers); !header)
            return header;
        std::array<Cell, kGridColumnCount> cells;
        std::vector<SheetValue> sheetRow(columns.size());
        // One buffer per column, because workbookText may return a view into its buffer and the
        // views must hold until the whole row is written.
        std::vector<std::string> buffers(columns.size());
        for (int row = range.firstRow; row < range.firstRow + copied; ++row) {
            grid.readRow(row, cells);
            for (std::size_t j = 0; j < columns.size(); ++j)
                sheetRow[j] = sheetValue(cells[static_cast<std::size_t>(columns[j]) - 1], wholeNumbers[j], buffers[j]);
            if (auto data = target.writeDataRow(sheetRow); !data)
                return data;
        }
        if (auto fitted = target.fitColumns(); !fitted)
            return fitted;
        if (auto title = target.finishTitleCell(); !title)
            return title;
        wait.release();
        return target.show();
    }();
    // Needed for the failures that return before the release ahead of show().
    wait.release();
    if (!written) {
        msgStop(QString::fromStdString(written.error()));
        return;
    }
    if (copied < rows)
        msgInfo(QString::fromStdString("Una hoja de c\u00e1lculo admite " + groupedCount(mostDataRows) +
                                       " filas de datos: se copiaron " + groupedCount(copied) + " y quedaron fuera " +
                                       groupedCount(rows - copied) + "."));
}

GridEnsayos::Exporter makeGridExporter(const std::string& spreadsheetCommand)
{
    // Chosen once and captured by value, so the opener lives as long as the exporter and serves
    // all its exports.
    const std::shared_ptr<TargetOpener> opener =
        spreadsheetCommand.empty() ? defaultSpreadsheet()
                                   : std::make_shared<XlsxOpener>(makeCommandViewer(spreadsheetCommand));
    return [opener](GridEnsayos& grid, const ToExcelArguments& arguments) { exportGrid(grid, arguments, *opener); };
}
