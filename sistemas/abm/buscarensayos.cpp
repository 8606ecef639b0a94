#include "buscarensayos.h"

#include "appstate.h"
#include "formmain.h"
#include "gridensayos.h"
#include "messagebox.h"
#include "sqltexts.h"
#include "texthelpers.h"
#include "waitcursor.h"

#include <QDate>

#include <array>
#include <string_view>

namespace {

std::string escaped(MYSQL* connection, const std::string& text)
{
    std::string out(text.size() * 2 + 1, '\0');
    out.resize(mysql_real_escape_string(connection, out.data(), text.data(), text.size()));
    return out;
}

Date dateOf(const QVariant& value)
{
    const QDate d = value.toDate();
    return {d.year(), d.month(), d.day()};
}

void reportFailedQuery(const char* what, const QueryResult& result)
{
    msgStop(QString::fromUtf8(what) + QStringLiteral(" El servidor respondi\u00f3: ") +
            QString::fromUtf8(result.errorText()));
}

constexpr std::string_view kFields[] = {
    "n_ingreso",  "fecha",      "hora",       "usuario",    "codi_prod",  "codi_form",  "desc_prod",  "medicion_1",
    "medicion_2", "medicion_3", "medicion_4", "medicion_5", "medicion_6", "medicion_7", "medicion_8", "medicion_9"};

} // namespace

void buscarEnsayos(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    GridEnsayos& grid = *form.grid();

    const int ensayo = form.value(QStringLiteral("cb_ensayo")).toInt();
    const std::string typed = TrimBlanks(form.value(QStringLiteral("txt_clave")).toString().toStdString());
    if (!accessCodeMatches(state.settings.AccessCodeHash, typed)) {
        msgStop(QStringLiteral("Clave incorrecta"));
        return;
    }
    // An empty catalogue leaves nothing to search for.
    if (ensayo < 1 || ensayo > static_cast<int>(state.AENSAYOS.size()))
        return;
    const FieldValue& code = state.AENSAYOS[static_cast<size_t>(ensayo - 1)].code;
    const std::string codeText = code.kind() == FieldValue::Kind::Text ? code.asText() : std::string();

    WaitCursor wait;
    grid.deleteAllItems();

    MYSQL* connection = state.OSERVER.connection();
    QueryResult config = state.OSERVER.Query(configurationQuery(escaped(connection, codeText)));
    if (config.failed()) {
        wait.release();
        reportFailedQuery("No se pudo leer la configuraci\u00f3n del ensayo.", config);
        return;
    }
    const std::optional<ResultRow> titles = config.GetRow();
    for (int n = 1; n <= 9; ++n) {
        const FieldValue t = titles ? titles->FieldGet("desc_medicion_" + std::to_string(n)) : FieldValue();
        const int column = 7 + n;
        grid.header(column, t.kind() == FieldValue::Kind::Text ? QString::fromUtf8(TrimBlanks(t.asText()))
                                                                : QString());
        if (IsBlankValue(t))
            grid.columnHide(column);
        else
            grid.columnShow(column);
    }

    const int orden = form.value(QStringLiteral("cb_orden")).toInt();
    const std::string& orderBy = state.AORDEN.at(static_cast<size_t>(orden - 1)).orderBy;
    // The session may have connected again during the first query.
    connection = state.OSERVER.connection();
    QueryResult result = state.OSERVER.Query(
        resultQuery(escaped(connection, codeText), DateToDigits(dateOf(form.value(QStringLiteral("fechaDesde")))),
                    DateToDigits(dateOf(form.value(QStringLiteral("fechaHasta")))), orderBy));
    if (result.failed()) {
        wait.release();
        reportFailedQuery("No se pudieron leer los ensayos.", result);
        return;
    }

    std::array<FieldValue, 16> values;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = row->FieldGet(kFields[i]);
        const FieldValue& fecha = values[1];
        values[1] = FieldValue::text(
            DateToText(fecha.kind() == FieldValue::Kind::Date ? fecha.asDate() : Date::empty()));
        grid.addItem(values);
        result.Skip();
    }

    wait.release();
    grid.goTop();
    grid.show();
    grid.refresh();
    grid.refreshData();
    form.refreshData();
}
