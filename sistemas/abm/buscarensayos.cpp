#include "sistemas/abm/buscarensayos.h"

#include "common/accesscode.h"
#include "common/texthelpers.h"
#include "sistemas/abm/appstate.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/queryfailure.h"
#include "sistemas/abm/sqltexts.h"
#include "ui/blockingcall.h"
#include "ui/grid/gridensayos.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

#include <QDate>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace {

Date dateOf(QDate d) { return {d.year(), d.month(), d.day()}; }

bool isNumeric(const ColumnDefinition& column) { return column.picture.type == CellPicture::Type::Numeric; }

// What the search reads of each statement's reply; a reply without it is malformed.
std::span<const ColumnNeed> titleNeeds()
{
    static const auto needs = [] {
        std::array<ColumnNeed, kMeasurementCount> n{};
        for (std::size_t k = 0; k < n.size(); ++k)
            n[k].name = kTitleFields[k];
        return n;
    }();
    return needs;
}
std::span<const ColumnNeed> rowNeeds()
{
    static const auto needs = [] {
        std::array<ColumnNeed, kGridColumnCount> n{};
        for (std::size_t c = 0; c < n.size(); ++c) {
            n[c].name = kGridColumns[c].field;
            // The date is turned into its text here, so it must come as a date.
            if (kGridColumns[c].column == GridColumn::Fecha)
                n[c].letter = TypeLetter::Date;
        }
        return n;
    }();
    return needs;
}

using Titles = std::array<FieldValue, kMeasurementCount>;

// The measurement titles of the configuration's row; none where there is no row.
Titles titlesOf(const std::optional<ResultRow>& row)
{
    Titles titles;
    for (std::size_t n = 0; n < titles.size(); ++n)
        titles[n] = row ? row->FieldGet(kTitleFields[n]) : FieldValue();
    return titles;
}

// The measurement titles: headers and visibility of the nine measurement columns.
void showTitles(GridEnsayos& grid, const Titles& titles)
{
    for (int n = 1; n <= kMeasurementCount; ++n) {
        const FieldValue& t = titles[static_cast<std::size_t>(n - 1)];
        const int column = static_cast<int>(measurementColumn(n));
        grid.header(column, QString::fromUtf8(TrimBlanks(t.textOrEmpty())));
        if (IsBlankValue(t))
            grid.columnHide(column);
        else
            grid.columnShow(column);
    }
}

// A result row as the grid takes it: the columns found once, since every row has them
// in the same places.
class RowValues {
public:
    void read(const ResultRow& row, std::array<FieldValue, kGridColumnCount>& values)
    {
        if (!found_) {
            for (std::size_t c = 0; c < kGridColumns.size(); ++c)
                positions_[c] = row.columnIndex(kGridColumns[c].field);
            found_ = true;
        }
        for (std::size_t c = 0; c < kGridColumns.size(); ++c) {
            const int at = positions_[c];
            // A NULL measurement was never measured: it shows empty, not as a zero.
            values[c] = isNumeric(kGridColumns[c]) && row.isNull(at) ? FieldValue() : row.fieldAt(at);
        }
        FieldValue& fecha = values[static_cast<std::size_t>(GridColumn::Fecha) - 1];
        fecha = FieldValue::text(DateToText(fecha.kind() == FieldValue::Kind::Date ? fecha.asDate() : Date::empty()));
    }

private:
    std::array<int, kGridColumnCount> positions_{};
    bool found_ = false;
};

// What the search's thread hands to the GUI thread: the titles once they are read,
// then the rows a full block at a time, and how many have been read so far.
class SearchFeed {
public:
    void setTitles(Titles titles)
    {
        const std::lock_guard guard(lock_);
        titles_ = std::move(titles);
    }
    void addRows(RowStore&& rows)
    {
        const std::lock_guard guard(lock_);
        rows_.append(std::move(rows));
    }
    void setRead(long long read) { read_.store(read, std::memory_order_relaxed); }
    // Whatever came since the last call, into the grid; the rows read so far.
    long long deliver(GridEnsayos& grid)
    {
        RowStore rows;
        std::optional<Titles> titles;
        {
            const std::lock_guard guard(lock_);
            rows.append(std::move(rows_));
            titles.swap(titles_);
        }
        if (titles)
            showTitles(grid, *titles);
        if (rows.rowCount() > 0)
            grid.addRows(std::move(rows));
        return read_.load(std::memory_order_relaxed);
    }

private:
    std::mutex lock_;
    std::optional<Titles> titles_;
    RowStore rows_;
    std::atomic<long long> read_ = 0;
};

}  // namespace

void buscarEnsayos(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    GridEnsayos& grid = *form.grid();

    const int ensayo = form.ensayoIndex();
    const std::string typed = TrimBlanks(form.clave().toStdString());
    // The hash check takes a good part of a tenth of a second, by design.
    bool matches = false;
    runKeepingWindowsAlive([&] { matches = accessCodeMatches(state.settings.AccessCodeHash, typed); },
                           [&form] { return form.liveControls(); });
    if (!matches) {
        msgStop(QStringLiteral("Clave incorrecta"));
        return;
    }
    // An empty catalogue leaves nothing to search for.
    if (ensayo < 1 || ensayo > static_cast<int>(state.AENSAYOS.size()))
        return;
    const std::string code(state.AENSAYOS[static_cast<std::size_t>(ensayo - 1)].code.textOrEmpty());
    const std::string& orderBy = state.AORDEN.at(static_cast<std::size_t>(form.ordenIndex() - 1)).orderBy;
    const std::string configuration = configurationQuery(state.OSERVER.escaped(code));
    const std::string entries = resultQuery(state.OSERVER.escaped(code), DateToDigits(dateOf(form.fechaDesde())),
                                            DateToDigits(dateOf(form.fechaHasta())), orderBy);

    WaitCursor wait;
    grid.deleteAllItems();

    // Both statements run on a thread of their own; each row becomes its grid row there
    // while the next one is on its way, and the GUI thread takes them a full block at a time.
    LongWork work([&form] { return form.liveControls(); });
    work.showProgressOver(&form);
    SearchFeed feed;
    work.onTick([&] {
        const long long read = feed.deliver(grid);
        work.setProgress(QString::fromStdString("Leyendo ensayos\u2026 " + groupedCount(read) + " filas"), read, -1);
    });
    std::optional<std::pair<const char*, SessionFailure>> failure;
    work.runOffThread([&] {
        Cancellation* cancellation = &work.cancellation();
        Outcome<QueryResult, SessionFailure> config = state.OSERVER.run(configuration, titleNeeds(), cancellation);
        if (!config) {
            failure.emplace("No se pudo leer la configuraci\u00f3n del ensayo.", config.error());
            return;
        }
        feed.setTitles(titlesOf(config->GetRow()));

        RowValues rowValues;
        std::array<FieldValue, kGridColumnCount> values;
        RowStore rows;
        long long read = 0;
        const Outcome<void, SessionFailure> streamed = state.OSERVER.stream(
            entries, rowNeeds(),
            [&](const ResultRow& row) {
                rowValues.read(row, values);
                rows.append(values);
                feed.setRead(++read);
                if (RowStore full = rows.takeFullBlocks(); full.rowCount() > 0)
                    feed.addRows(std::move(full));
                return !cancellation->cancelled();
            },
            cancellation);
        feed.addRows(std::move(rows));
        if (!streamed)
            failure.emplace("No se pudieron leer los ensayos.", streamed.error());
    });
    wait.release();

    // Cancelled, or broken off: no half-filled grid stays on screen.
    if (work.cancellation().cancelled()) {
        grid.deleteAllItems();
        return;
    }
    if (failure) {
        grid.deleteAllItems();
        reportFailedQuery(failure->first, failure->second);
        return;
    }
    grid.goTop();
    grid.showAndDispatchEvents();
    grid.refresh();
}
