#include "export/exportgrid.h"

#include "common/texthelpers.h"
#include "export/cnumericlocale.h"
#include "export/defaultspreadsheet.h"
#include "export/sheettext.h"
#include "export/workbookviewer.h"
#include "export/xlsxtarget.h"
#include "ui/grid/gridensayos.h"
#include "ui/grid/rowstore.h"
#include "ui/longwork.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr const char* kSheetFont = "Arial";
// How often the count of rows written is told: often enough for the eye, rarely enough
// to cost nothing beside the rows.
constexpr int kCountEvery = 1024;
constexpr double kSheetFontSize = 10;

// NaN fails the first comparison and 3000000000 the upper limit, so both stay plain numbers and
// the later cast to std::int32_t is always in range.
bool fitsWholeNumber(double n)
{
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
        // The view points into value.text or into buffer, so both must stay unchanged until the
        // row has been written. A text with nothing left in it goes out as an empty cell.
        out.text = workbookText(value.text, buffer);
        out.kind = out.text.empty() ? SheetValue::Kind::Empty : SheetValue::Kind::Text;
        break;
    case Cell::Kind::Empty:
        break;
    }
    return out;
}

// Returns a copy, because the view may point into the local buffer.
std::string sheetText(const std::string& utf8)
{
    std::string buffer;
    return std::string(workbookText(utf8, buffer));
}

QString progressText(int written, int rows)
{
    return QString::fromStdString("Copiando a la planilla\u2026 " + groupedCount(written) + " de " +
                                  groupedCount(rows) + " filas");
}

}  // namespace

ExportSheet gridSheet(const GridEnsayos& grid)
{
    ExportSheet sheet;
    for (const int column : grid.columnOrder()) {
        sheet.columns.push_back(static_cast<GridColumn>(column));
        sheet.headers.push_back(grid.header(column).toStdString());
    }
    // Only a pointer is kept: the grid's rows must outlive the copy.
    sheet.rows = &grid.rows();
    // value() counts from 1 and firstRow from 0: with row 5 of 20 selected, firstRow is 4 and 16
    // rows follow. Anything below 1 counts as row 1.
    sheet.firstRow = std::max(grid.value(), 1) - 1;
    sheet.rowCount = std::max(0, grid.itemCount() - sheet.firstRow);
    return sheet;
}

Outcome<void> copySheet(const ExportSheet& sheet, SheetTarget& target, const Cancellation& cancellation,
                        int mostDataRows, const std::function<void(int written)>& written)
{
    // A target may print numbers through the C library, on whichever thread copies.
    const CNumericLocale numbers;
    std::vector<std::string> headers;
    std::vector<bool> wholeNumbers;
    WorkbookStart start{kSheetFont, kSheetFontSize, {}};
    for (std::size_t j = 0; j < sheet.columns.size(); ++j) {
        const CellPicture& picture = columnDefinition(sheet.columns[j]).picture;
        headers.push_back(sheetText(sheet.headers[j]));
        // The column's picture decides this, not the single value, so a measurement of exactly 12
        // still goes out as a number with decimals.
        wholeNumbers.push_back(picture.decimals() == 0);
        start.textColumns.push_back(picture.type == CellPicture::Type::Character);
    }
    if (auto started = target.startWorkbook(start); !started)
        return started;
    if (auto header = target.writeHeaderRow(headers); !header)
        return header;
    // One slot per grid column, reused for each row; the order of the sheet's columns comes in
    // when the slots are picked below.
    std::array<Cell, kGridColumnCount> cells;
    std::vector<SheetValue> sheetRow(sheet.columns.size());
    // One buffer per column, because all texts of a row must be valid together when writeDataRow
    // receives them.
    std::vector<std::string> buffers(sheet.columns.size());
    const int rows = std::min(sheet.rowCount, mostDataRows);
    for (int k = 0; k < rows && !cancellation.cancelled(); ++k) {
        sheet.rows->readRow(sheet.firstRow + k, cells);
        // GridColumn counts from 1 and cells from 0: sheet columns 3 and 1, in that order, read
        // slots 2 and 0.
        for (std::size_t j = 0; j < sheet.columns.size(); ++j)
            sheetRow[j] =
                sheetValue(cells[static_cast<std::size_t>(sheet.columns[j]) - 1], wholeNumbers[j], buffers[j]);
        if (auto data = target.writeDataRow(sheetRow); !data)
            return data;
        written(k + 1);
    }
    // The order matters: A1 is written after the widths are fitted and before the workbook is
    // saved. The check ahead of each step also catches a cancel that ended the row loop early, so
    // a partial sheet is not saved.
    for (auto step : {&SheetTarget::fitColumns, &SheetTarget::finishTitleCell, &SheetTarget::save}) {
        if (cancellation.cancelled())
            return {};
        if (auto done = (target.*step)(); !done)
            return done;
    }
    return {};
}

std::string rowLimitMessage(int mostDataRows, int copied, int leftOut)
{
    return "Una hoja de c\u00e1lculo admite " + groupedCount(mostDataRows) + " filas de datos: se copiaron " +
           groupedCount(copied) + " y quedaron fuera " + groupedCount(leftOut) + ".";
}

void exportSheet(const ExportSheet& sheet, TargetOpener& opener, QWidget* owner, int mostDataRows)
{
    const int rows = std::min(sheet.rowCount, mostDataRows);
    std::optional<std::string> notAvailable;
    Outcome<void> copied;
    WaitCursor wait;
    LongWork work(owner, progressText(0, rows));
    // Every step of the target runs on the job's thread, from opening it to destroying it,
    // also when a step throws: an automation server's objects answer there alone. A
    // cancel takes what was written at once where the target can, since the program's
    // end does not wait for a long last step; the rest goes on the job's thread.
    work.run([&](QPromise<int>& promise, Cancellation& cancellation) {
        Outcome<std::unique_ptr<SheetTarget>> opened = opener.open();
        if (!opened) {
            notAvailable = opened.error();
            return;
        }
        SheetTarget& target = **opened;
        promise.setProgressRange(0, rows);
        {
            const Cancellation::Hook drop = cancellation.attach([&target] { target.interrupt(); });
            copied = copySheet(sheet, target, cancellation, mostDataRows, [&](int written) {
                if (written % kCountEvery == 0 || written == rows)
                    promise.setProgressValueAndText(written, progressText(written, rows));
            });
        }
        if (cancellation.cancelled())
            target.abandon();
        else if (copied)
            copied = target.show();
    });
    wait.release();
    if (work.cancellation().cancelled())
        return;
    if (notAvailable) {
        msgStop(QString::fromStdString("Error: MS Excel not available. [" + *notAvailable + "]"));
        return;
    }
    if (!copied) {
        msgStop(QString::fromStdString(copied.error()));
        return;
    }
    if (rows < sheet.rowCount)
        msgInfo(QString::fromStdString(rowLimitMessage(mostDataRows, rows, sheet.rowCount - rows)));
}

// A command leads to a workbook file on every platform; only without one does the platform's
// defaultSpreadsheet decide.
std::shared_ptr<TargetOpener> spreadsheetOpener(const std::string& spreadsheetCommand)
{
    return spreadsheetCommand.empty()
               ? defaultSpreadsheet()
               : std::make_shared<XlsxOpener>(documentsPlace(), makeCommandViewer(spreadsheetCommand));
}
