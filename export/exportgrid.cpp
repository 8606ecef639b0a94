#include "export/exportgrid.h"

#include "common/texthelpers.h"
#include "export/cnumericlocale.h"
#include "export/defaultspreadsheet.h"
#include "export/exportrange.h"
#include "export/sheettext.h"
#include "export/workbookviewer.h"
#include "export/xlsxtarget.h"
#include "ui/blockingcall.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kSheetFont = "Arial";
constexpr double kSheetFontSize = 10;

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

std::string sheetText(const QString& text)
{
    std::string buffer;
    const std::string utf8 = text.toStdString();
    return std::string(workbookText(utf8, buffer));
}

// The rows to copy and where they go: what the copy needs, owned by it, so that what is
// left of a cancelled copy can finish on its own.
struct CopyJob {
    std::unique_ptr<SheetTarget> target;
    WorkbookStart start;
    std::vector<std::string> headers;
    std::vector<GridColumn> columns;
    std::vector<bool> wholeNumbers;
    int firstRow = 1;
    int rows = 0;
    std::atomic<int> written{0};
    Outcome<void> outcome;
};

// The copy in the sheet's order, up to the saved workbook; the first step that fails
// ends it with its reason. The rows come from the grid, which the caller holds only
// until `gridDone`.
Outcome<void> copy(CopyJob& job, const GridEnsayos& grid, const Cancellation& cancellation,
                   const std::function<void()>& pause, const std::function<void()>& gridDone)
{
    // A target may print numbers through the C library, on whichever thread copies.
    const CNumericLocale numbers;
    SheetTarget& target = *job.target;
    if (auto started = target.startWorkbook(job.start); !started)
        return started;
    if (auto header = target.writeHeaderRow(job.headers); !header)
        return header;
    std::array<Cell, kGridColumnCount> cells;
    std::vector<SheetValue> sheetRow(job.columns.size());
    std::vector<std::string> buffers(job.columns.size());
    for (int row = job.firstRow; row < job.firstRow + job.rows && !cancellation.cancelled(); ++row) {
        grid.readRow(row, cells);
        for (std::size_t j = 0; j < job.columns.size(); ++j)
            sheetRow[j] =
                sheetValue(cells[static_cast<std::size_t>(job.columns[j]) - 1], job.wholeNumbers[j], buffers[j]);
        if (auto data = target.writeDataRow(sheetRow); !data)
            return data;
        ++job.written;
        pause();
    }
    gridDone();
    for (auto step : {&SheetTarget::fitColumns, &SheetTarget::finishTitleCell, &SheetTarget::save}) {
        if (cancellation.cancelled())
            return {};
        if (auto done = (target.*step)(); !done)
            return done;
    }
    return {};
}

}  // namespace

void exportGrid(GridEnsayos& grid, const ToExcelArguments& arguments, TargetOpener& opener, int mostDataRows,
                const std::function<QWidgetList()>& liveControls)
{
    const ExportRange range = settleExportRange(arguments, grid.itemCount(), grid.value());
    Outcome<std::unique_ptr<SheetTarget>> opened = opener.open();
    if (!opened) {
        msgStop(QString::fromStdString("Error: MS Excel not available. [" + opened.error() + "]"));
        return;
    }
    const auto job = std::make_shared<CopyJob>();
    job->target = std::move(*opened);
    const std::vector<int> order = grid.columnOrder();
    for (int p = range.firstColumn; p <= range.lastColumn; ++p) {
        job->columns.push_back(static_cast<GridColumn>(order.at(static_cast<std::size_t>(p - 1))));
        job->wholeNumbers.push_back(columnDefinition(job->columns.back()).picture.decimals() == 0);
        job->headers.push_back(sheetText(grid.header(static_cast<int>(job->columns.back()))));
    }
    job->start = {kSheetFont, kSheetFontSize, sheetText(range.title), static_cast<int>(job->columns.size())};
    const int rows = std::max(0, range.lastRow - range.firstRow + 1);
    job->firstRow = range.firstRow;
    job->rows = std::min(rows, mostDataRows);

    WaitCursor wait;
    LongWork work(liveControls);
    work.showProgressOver(grid.window());
    work.onTick([&] {
        const int written = job->written;
        work.setProgress(QString::fromStdString("Copiando a la planilla\u2026 " + groupedCount(written) + " de " +
                                                groupedCount(job->rows) + " filas"),
                         written, job->rows);
    });
    Cancellation& cancellation = work.cancellation();
    if (job->target->staysOnItsThread()) {
        work.runHere([&] {
            job->outcome = copy(
                *job, grid, cancellation, [&] { work.pause(); }, [] {});
        });
    } else {
        // Once the rows are copied, the rest needs nothing of the grid's: a cancel during
        // it returns at once and leaves the job to end on its own.
        work.runOffThread([job, &grid, &work, &cancellation] {
            job->outcome = copy(
                *job, grid, cancellation, [] {}, [&work] { work.releaseCaller(); });
        });
    }
    wait.release();
    if (cancellation.cancelled()) {
        // Whatever the copy made goes with it; an application started for it is closed.
        if (job->target->staysOnItsThread())
            job->target->abandon();
        return;
    }
    if (job->outcome)
        job->outcome = job->target->show();
    if (!job->outcome) {
        msgStop(QString::fromStdString(job->outcome.error()));
        return;
    }
    if (job->rows < rows)
        msgInfo(QString::fromStdString("Una hoja de c\u00e1lculo admite " + groupedCount(mostDataRows) +
                                       " filas de datos: se copiaron " + groupedCount(job->rows) +
                                       " y quedaron fuera " + groupedCount(rows - job->rows) + "."));
}

GridEnsayos::Exporter makeGridExporter(const std::string& spreadsheetCommand, std::function<QWidgetList()> liveControls)
{
    const std::shared_ptr<TargetOpener> opener =
        spreadsheetCommand.empty() ? defaultSpreadsheet()
                                   : std::make_shared<XlsxOpener>(makeCommandViewer(spreadsheetCommand));
    return [opener, liveControls](GridEnsayos& grid, const ToExcelArguments& arguments) {
        exportGrid(grid, arguments, *opener, kMostDataRows, liveControls);
    };
}
