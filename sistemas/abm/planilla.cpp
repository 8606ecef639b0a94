#include "sistemas/abm/planilla.h"

#include "core/messages.h"
#include "sistemas/abm/appstate.h"
#include "sistemas/abm/formmain.h"
#include "ui/grid/gridensayos.h"
#include "ui/longwork.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <algorithm>
#include <optional>

namespace {

QString progressText(int written, int rows) { return QString::fromStdString(copyingText(written, rows)); }

}  // namespace

ExportSheet gridSheet(const GridEnsayos& grid)
{
    std::vector<GridColumn> columns;
    std::vector<std::string> headers;
    for (const int column : grid.columnOrder()) {
        columns.push_back(static_cast<GridColumn>(column));
        headers.push_back(grid.header(column).toStdString());
    }
    return sheetOf(std::move(columns), std::move(headers), grid.rows(), std::max(grid.value(), 1) - 1);
}

void exportSheet(const ExportSheet& sheet, TargetOpener& opener, QWidget* owner, int mostDataRows)
{
    const int rows = std::min(sheet.rowCount, mostDataRows);
    std::optional<SheetFailure> notAvailable;
    Outcome<void, SheetFailure> copied;
    WaitCursor wait;
    LongWork work(owner, progressText(0, rows));
    // Every step of the target runs on the job's thread, from opening it to destroying it,
    // also when a step throws: an automation server's objects answer there alone.
    work.run([&](QPromise<int>& promise, Cancellation& cancellation) {
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> opened = opener.open();
        if (!opened) {
            notAvailable = opened.error();
            return;
        }
        promise.setProgressRange(0, rows);
        copied = writeSheet(sheet, *opened, cancellation, mostDataRows, [&](int written) {
            promise.setProgressValueAndText(written, progressText(written, rows));
        });
        if (copied && !cancellation.cancelled())
            copied = (*opened)->show();
    });
    wait.release();
    if (work.cancellation().cancelled())
        return;
    if (notAvailable) {
        msgStop(QString::fromStdString(notAvailableText(*notAvailable)));
        return;
    }
    if (!copied) {
        msgStop(QString::fromStdString(sheetFailureText(copied.error())));
        return;
    }
    if (rows < sheet.rowCount)
        msgInfo(QString::fromStdString(rowLimitMessage(mostDataRows, rows, sheet.rowCount - rows)));
}

void planilla(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    const Outcome<std::shared_ptr<TargetOpener>, SheetFailure> opener =
        spreadsheetOpener(state.settings.SpreadsheetCommand);
    if (!opener) {
        msgStop(QString::fromStdString(sheetFailureText(opener.error())));
        return;
    }
    exportSheet(gridSheet(*form.grid()), **opener, &form);
}
