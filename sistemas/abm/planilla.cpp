#include "sistemas/abm/planilla.h"

#include "core/messages.h"
#include "sistemas/abm/appstate.h"
#include "sistemas/abm/formmain.h"
#include "ui/grid/gridensayos.h"
#include "ui/longwork.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <algorithm>

namespace {

// How often the count of rows written is told: often enough for the eye, rarely enough
// to cost nothing beside the rows.
constexpr int kCountEvery = 1024;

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
    Outcome<std::unique_ptr<SheetTarget>, SheetFailure> opened = opener.open();
    if (!opened) {
        msgStop(QString::fromStdString(notAvailableText(opened.error())));
        return;
    }
    std::unique_ptr<SheetTarget> target = std::move(*opened);
    const int rows = std::min(sheet.rowCount, mostDataRows);
    Outcome<void, SheetFailure> copied;
    WaitCursor wait;
    LongWork work(owner, progressText(0, rows));
    if (target->staysOnItsThread()) {
        work.runInGuiApartment(
            [&] {
                copied = copySheet(sheet, *target, work.cancellation(), mostDataRows, [&](int written) {
                    if (!work.turnDue())
                        return;
                    work.setProgress(progressText(written, rows), written, rows);
                    work.turnEventLoop();
                });
            },
            [&] { target->abandon(); });
        if (work.cancellation().cancelled())
            target->abandon();
    } else {
        work.run([&](QPromise<int>& promise, Cancellation& cancellation) {
            promise.setProgressRange(0, rows);
            copied = writeSheet(sheet, target, cancellation, mostDataRows, [&](int written) {
                if (written % kCountEvery == 0 || written == rows)
                    promise.setProgressValueAndText(written, progressText(written, rows));
            });
        });
    }
    wait.release();
    if (work.cancellation().cancelled())
        return;
    if (copied)
        copied = target->show();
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
