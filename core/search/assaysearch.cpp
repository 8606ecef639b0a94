#include "core/search/assaysearch.h"

#include "common/accesscode.h"
#include "common/texthelpers.h"
#include "core/search/sqltexts.h"

#include <span>

namespace {

// How often the count of rows read is told: often enough for the eye, rarely enough to
// cost nothing beside the rows.
constexpr long long kCountEvery = 4096;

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
            n[c].name = kGridColumns[c].reportedName();
            // The date is turned into its text here, so it must come as a date.
            if (kGridColumns[c].column == GridColumn::Fecha)
                n[c].letter = TypeLetter::Date;
        }
        return n;
    }();
    return needs;
}

// The measurement titles of the configuration's row; none where there is no row.
MeasurementTitles titlesOf(const std::optional<ResultRow>& row)
{
    MeasurementTitles titles;
    for (std::size_t n = 0; n < titles.size(); ++n)
        titles[n] = row ? row->FieldGet(kTitleFields[n]) : FieldValue();
    return titles;
}

// A result row as the grid takes it: the columns found once, since every row has them
// in the same places.
class RowValues {
public:
    void read(const ResultRow& row, std::array<FieldValue, kGridColumnCount>& values)
    {
        if (!found_) {
            for (std::size_t c = 0; c < kGridColumns.size(); ++c)
                positions_[c] = row.columnIndex(kGridColumns[c].reportedName());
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

using Searched = Outcome<void, SearchFailure>;

}  // namespace

Date dateOf(QDate day) { return {day.year(), day.month(), day.day()}; }

QDate initialFechaDesde(QDate today)
{
    const QDate d = today.addDays(-30);
    return QDate(d.year(), d.month(), 1);
}

std::string measurementHeader(const FieldValue& title) { return TrimBlanks(title.textOrEmpty()); }

std::string columnHeader(GridColumn column, const MeasurementTitles& titles)
{
    const std::optional<int> n = measurementOf(column);
    return n ? measurementHeader(titles[static_cast<std::size_t>(*n - 1)])
             : std::string(columnDefinition(column).header);
}

Searched searchEntries(DbSession& session, const std::string& accessCodeHash, const SearchRequest& request,
                       Cancellation& cancellation, SearchFeed& feed)
{
    if (!accessCodeMatches(accessCodeHash, trimmedView(request.typedCode.view())))
        return Searched::failure({SearchFailure::Step::AccessCode, {}});
    // An empty catalogue leaves nothing to search for.
    if (!request.assayCode)
        return {};
    // The code is escaped by the connection each statement goes out on, which a lost link
    // may have changed since the last search.
    const std::string& code = *request.assayCode;
    Outcome<QueryResult, SessionFailure> configuration =
        session.run([&](const DbSession::LiteralEscape& escape) { return configurationQuery(escape(code)); },
                    titleNeeds(), &cancellation);
    if (!configuration)
        return Searched::failure({SearchFailure::Step::Configuration, configuration.error()});
    feed.titles(titlesOf(configuration->GetRow()));

    // Each row becomes its grid cells here, while the next one is on its way; they go on
    // a full block at a time.
    RowValues rowValues;
    std::array<FieldValue, kGridColumnCount> values;
    RowStore rows;
    long long read = 0;
    const Outcome<void, SessionFailure> streamed = session.stream(
        [&](const DbSession::LiteralEscape& escape) {
            return resultQuery(escape(code), DateToDigits(request.desde), DateToDigits(request.hasta), request.orderBy);
        },
        rowNeeds(),
        [&](const ResultRow& row) {
            rowValues.read(row, values);
            rows.append(values);
            if (++read % kCountEvery == 0)
                feed.read(read);
            if (RowStore full = rows.takeFullBlocks(); full.rowCount() > 0)
                feed.rows(std::move(full));
        },
        &cancellation);
    if (!streamed)
        return Searched::failure({SearchFailure::Step::Entries, streamed.error()});
    feed.rows(std::move(rows));
    feed.read(read);
    return {};
}
