#include "core/sheet/exportsheet.h"

#include "core/search/assaysearch.h"
#include "core/sheet/cnumericlocale.h"
#include "core/sheet/defaultspreadsheet.h"
#include "core/sheet/sheettext.h"
#include "core/sheet/workbookviewer.h"
#include "core/sheet/xlsxtarget.h"
#include "core/table/rowstore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kSheetFont = "Arial";
constexpr double kSheetFontSize = 10;

// How often the count of rows written is told: often enough for the eye, rarely enough
// to cost nothing beside the rows.
constexpr int kCountEvery = 1024;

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
        out.text = workbookText(value.text, buffer);
        out.kind = out.text.empty() ? SheetValue::Kind::Empty : SheetValue::Kind::Text;
        break;
    case Cell::Kind::Empty:
        break;
    }
    return out;
}

std::string sheetText(const std::string& utf8)
{
    std::string buffer;
    return std::string(workbookText(utf8, buffer));
}

}  // namespace

ExportSheet sheetOf(std::vector<GridColumn> columns, std::vector<std::string> headers, const RowStore& rows,
                    int firstRow)
{
    ExportSheet sheet{std::move(columns), std::move(headers), &rows, firstRow, 0};
    sheet.rowCount = std::max(0, rows.rowCount() - firstRow);
    return sheet;
}

ExportSheet foundSheet(const FoundEntries& found)
{
    std::vector<GridColumn> columns;
    std::vector<std::string> headers;
    for (const ColumnDefinition& column : kGridColumns) {
        columns.push_back(column.column);
        headers.push_back(columnHeader(column.column, found.titles()));
    }
    return sheetOf(std::move(columns), std::move(headers), found.rows(), 0);
}

Outcome<void, SheetFailure> copySheet(const ExportSheet& sheet, SheetTarget& target, const Cancellation& cancellation,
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
        wholeNumbers.push_back(picture.decimals() == 0);
        start.textColumns.push_back(picture.type == CellPicture::Type::Character);
    }
    if (auto started = target.startWorkbook(start); !started)
        return started;
    if (auto header = target.writeHeaderRow(headers); !header)
        return header;
    std::array<Cell, kGridColumnCount> cells;
    std::vector<SheetValue> sheetRow(sheet.columns.size());
    std::vector<std::string> buffers(sheet.columns.size());
    const int rows = std::min(sheet.rowCount, mostDataRows);
    for (int k = 0; k < rows && !cancellation.cancelled(); ++k) {
        sheet.rows->readRow(sheet.firstRow + k, cells);
        for (std::size_t j = 0; j < sheet.columns.size(); ++j)
            sheetRow[j] =
                sheetValue(cells[static_cast<std::size_t>(sheet.columns[j]) - 1], wholeNumbers[j], buffers[j]);
        if (auto data = target.writeDataRow(sheetRow); !data)
            return data;
        if ((k + 1) % kCountEvery == 0 || k + 1 == rows)
            written(k + 1);
    }
    for (auto step : {&SheetTarget::fitColumns, &SheetTarget::finishTitleCell, &SheetTarget::save}) {
        if (cancellation.cancelled())
            return {};
        if (auto done = (target.*step)(); !done)
            return done;
    }
    return {};
}

Outcome<void, SheetFailure> writeSheet(const ExportSheet& sheet, std::unique_ptr<SheetTarget>& target,
                                       Cancellation& cancellation, int mostDataRows,
                                       const std::function<void(int written)>& written)
{
    Outcome<void, SheetFailure> copied;
    {
        const Cancellation::Hook drop = cancellation.attach([&target] { target->interrupt(); });
        copied = copySheet(sheet, *target, cancellation, mostDataRows, written);
    }
    if (cancellation.cancelled())
        target->abandon();
    if (cancellation.cancelled() || !copied)
        target.reset();
    return copied;
}

Outcome<std::shared_ptr<TargetOpener>, SheetFailure> spreadsheetOpener(const std::string& spreadsheetCommand)
{
    using Opener = Outcome<std::shared_ptr<TargetOpener>, SheetFailure>;
    if (spreadsheetCommand.empty())
        return defaultSpreadsheet();
    Outcome<std::shared_ptr<WorkbookViewer>, SheetFailure> viewer = makeCommandViewer(spreadsheetCommand);
    if (!viewer)
        return Opener::failure(viewer.error());
    return std::shared_ptr<TargetOpener>(std::make_shared<XlsxOpener>(documentsPlace(), std::move(*viewer)));
}
