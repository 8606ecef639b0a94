#include "buscarensayos.h"

#include "accesscode.h"
#include "appstate.h"
#include "formmain.h"
#include "gridensayos.h"
#include "messagebox.h"
#include "queryfailure.h"
#include "sqltexts.h"
#include "texthelpers.h"
#include "waitcursor.h"

#include <QDate>

#include <array>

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

// The measurement titles: headers and visibility of the nine measurement columns.
void showTitles(GridEnsayos& grid, const std::optional<ResultRow>& titles)
{
    for (int n = 1; n <= kMeasurementCount; ++n) {
        const FieldValue t = titles ? titles->FieldGet(kTitleFields[static_cast<std::size_t>(n - 1)]) : FieldValue();
        const int column = static_cast<int>(measurementColumn(n));
        grid.header(column, QString::fromUtf8(TrimBlanks(t.textOrEmpty())));
        if (IsBlankValue(t))
            grid.columnHide(column);
        else
            grid.columnShow(column);
    }
}

// One grid row per result row, in the server's order. The columns are found once:
// every row has them in the same places.
void addRows(GridEnsayos& grid, QueryResult& result)
{
    std::array<int, kGridColumnCount> positions{};
    for (std::size_t c = 0; c < kGridColumns.size(); ++c)
        positions[c] = result.columnIndex(kGridColumns[c].field);

    std::array<FieldValue, kGridColumnCount> values;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        for (std::size_t c = 0; c < kGridColumns.size(); ++c) {
            const int at = positions[c];
            // A NULL measurement was never measured: it shows empty, not as a zero.
            values[c] = isNumeric(kGridColumns[c]) && row->isNull(at) ? FieldValue() : row->fieldAt(at);
        }
        FieldValue& fecha = values[static_cast<std::size_t>(GridColumn::Fecha) - 1];
        fecha = FieldValue::text(DateToText(fecha.kind() == FieldValue::Kind::Date ? fecha.asDate() : Date::empty()));
        grid.addItem(values);
        result.Skip();
    }
}

}  // namespace

void buscarEnsayos(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    GridEnsayos& grid = *form.grid();

    const int ensayo = form.ensayoIndex();
    if (!accessCodeMatches(state.settings.AccessCodeHash, TrimBlanks(form.clave().toStdString()))) {
        msgStop(QStringLiteral("Clave incorrecta"));
        return;
    }
    // An empty catalogue leaves nothing to search for.
    if (ensayo < 1 || ensayo > static_cast<int>(state.AENSAYOS.size()))
        return;
    const std::string code(state.AENSAYOS[static_cast<std::size_t>(ensayo - 1)].code.textOrEmpty());

    WaitCursor wait;
    grid.deleteAllItems();

    Outcome<QueryResult, SessionFailure> config =
        state.OSERVER.run(configurationQuery(state.OSERVER.escaped(code)), titleNeeds());
    if (!config) {
        wait.release();
        reportFailedQuery("No se pudo leer la configuraci\u00f3n del ensayo.", config.error());
        return;
    }
    showTitles(grid, config->GetRow());

    const std::string& orderBy = state.AORDEN.at(static_cast<std::size_t>(form.ordenIndex() - 1)).orderBy;
    Outcome<QueryResult, SessionFailure> result =
        state.OSERVER.run(resultQuery(state.OSERVER.escaped(code), DateToDigits(dateOf(form.fechaDesde())),
                                      DateToDigits(dateOf(form.fechaHasta())), orderBy),
                          rowNeeds());
    if (!result) {
        wait.release();
        reportFailedQuery("No se pudieron leer los ensayos.", result.error());
        return;
    }
    addRows(grid, *result);

    wait.release();
    grid.goTop();
    grid.showAndDispatchEvents();
    grid.refresh();
}
