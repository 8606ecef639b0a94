#include "sistemas/abm/buscarensayos.h"

#include "common/secret.h"
#include "common/texthelpers.h"
#include "core/messages.h"
#include "core/search/assaysearch.h"
#include "core/table/rowstore.h"
#include "sistemas/abm/appstate.h"
#include "sistemas/abm/formmain.h"
#include "ui/grid/gridensayos.h"
#include "ui/longwork.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <QDate>

#include <memory>
#include <optional>

namespace {

QString progress(long long read) { return QString::fromStdString(readingText(read)); }

// What the search's job hands the GUI thread as it goes: the titles, then the rows.
struct SearchPart {
    std::optional<MeasurementTitles> titles;
    RowStore rows;
};
using SearchParts = QPromise<std::shared_ptr<SearchPart>>;

// The search's findings as results of the job's future, its count of rows as progress.
class PromiseFeed : public SearchFeed {
public:
    explicit PromiseFeed(SearchParts& promise) : promise_(promise) {}

    void titles(const MeasurementTitles& titles) override
    {
        auto part = std::make_shared<SearchPart>();
        part->titles = titles;
        promise_.addResult(std::move(part));
    }
    void rows(RowStore&& block) override
    {
        auto part = std::make_shared<SearchPart>();
        part->rows = std::move(block);
        promise_.addResult(std::move(part));
    }
    void read(long long count) override { promise_.setProgressValueAndText(static_cast<int>(count), progress(count)); }

private:
    SearchParts& promise_;
};

// The measurement titles: headers and visibility of the nine measurement columns.
void showTitles(GridEnsayos& grid, const MeasurementTitles& titles)
{
    for (int n = 1; n <= kMeasurementCount; ++n) {
        const FieldValue& t = titles[static_cast<std::size_t>(n - 1)];
        const int column = static_cast<int>(measurementColumn(n));
        grid.header(column, QString::fromStdString(measurementHeader(t)));
        if (IsBlankValue(t))
            grid.columnHide(column);
        else
            grid.columnShow(column);
    }
}

}  // namespace

void buscarEnsayos(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    GridEnsayos& grid = *form.grid();

    SearchRequest request;
    if (const int ensayo = form.ensayoIndex(); ensayo >= 1 && ensayo <= static_cast<int>(state.AENSAYOS.size()))
        request.assayCode = std::string(state.AENSAYOS[static_cast<std::size_t>(ensayo - 1)].code.textOrEmpty());
    request.typedCode = secretOf(form.clave());
    request.desde = dateOf(form.fechaDesde());
    request.hasta = dateOf(form.fechaHasta());
    request.orderBy = state.AORDEN.at(static_cast<std::size_t>(form.ordenIndex() - 1)).orderBy;

    // The code's check, then both statements, run as one job; the grid takes the titles and
    // the rows as they come, a full block at a time.
    WaitCursor wait;
    LongWork work(&form, progress(0));
    Outcome<void, SearchFailure> searched;
    bool titlesShown = false;
    work.run<std::shared_ptr<SearchPart>>(
        [&](SearchParts& promise, Cancellation& cancellation) {
            PromiseFeed feed(promise);
            searched =
                searchEntries(state.OSERVER.session(), state.settings.AccessCodeHash, request, cancellation, feed);
        },
        [&](const std::shared_ptr<SearchPart>& part) {
            if (part->titles) {
                grid.deleteAllItems();
                showTitles(grid, *part->titles);
                titlesShown = true;
            }
            grid.addRows(std::move(part->rows));
        });
    wait.release();

    if (!searched && searched.error().step == SearchFailure::Step::AccessCode) {
        msgStop(QString::fromStdString(searchFailureText(searched.error())));
        return;
    }
    // Cancelled, or broken off: no half-filled grid stays on screen, nor the titles of
    // the assay searched before, which "Planilla" would copy over this one's empty grid.
    // Ended before its own titles came, the search shows none, as for an assay type
    // without a configuration.
    if (work.cancellation().cancelled() || !searched) {
        grid.deleteAllItems();
        if (!titlesShown)
            showTitles(grid, MeasurementTitles{});
        if (!work.cancellation().cancelled())
            msgStop(QString::fromStdString(searchFailureText(searched.error())));
        return;
    }
    grid.goTop();
    grid.showAndDispatchEvents();
    grid.refresh();
}
