#include "startup.h"

#include "appstate.h"
#include "automation.h"
#include "buscarensayos.h"
#include "formmain.h"
#include "gridensayos.h"
#include "messagebox.h"
#include "processend.h"
#include "sqltexts.h"

#include <QApplication>

namespace {

// Lives until the process ends, like the window and the session in it.
AppState* programState = nullptr;

} // namespace

std::vector<SortOption> sortOptions()
{
    return {{"Fecha/Hora", "fecha, hora"},
            {"Producto/Formula", "codi_prod, codi_form"},
            {"Descripci\u00f3n", "desc_prod"}};
}

std::vector<CatalogEntry> loadCatalogue(DbSession& session)
{
    std::vector<CatalogEntry> catalogue;
    QueryResult result = session.Query(kCatalogueQuery);
    if (result.failed())
        msgStop(QStringLiteral("No se pudo leer el cat\u00e1logo de ensayos. El servidor respondi\u00f3: ") +
                QString::fromUtf8(result.errorText()));
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        catalogue.push_back({row->FieldGet("desc_ensayo"), row->FieldGet("codi_ensayo")});
        result.Skip();
    }
    return catalogue;
}

FormMain* buildMainWindow(AppState& state)
{
    return new FormMain(state.AENSAYOS, state.AORDEN, [&state] { buscarEnsayos(state); });
}

void MAIN(const StartupSettings& settings)
{
    programState = new AppState{settings, {}, {}, {}, nullptr};
    AppState& state = *programState;

    state.OSERVER = DbSession::New(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                                   settings.ServerPort);
    if (state.OSERVER.NetErr()) {
        msgInfo(QStringLiteral("ERROR => No se puede conectar con servidor "));
        msgInfo(QStringLiteral("ERROR;") + QString::fromUtf8(state.OSERVER.Error()));
        endProcess();
    }
    state.OSERVER.SelectDB("tarvo");
    if (state.OSERVER.NetErr()) {
        msgInfo(QStringLiteral("ERROR;No se puede conectar con; base de datos"));
        endProcess();
    }

    state.AORDEN = sortOptions();
    state.AENSAYOS = loadCatalogue(state.OSERVER);
    state.OFORMMAIN = buildMainWindow(state);
    state.OFORMMAIN->grid()->setAutomation(makeDefaultAutomation(settings.SpreadsheetCommand));
    findWindow(QStringLiteral("Form_main"))->center();

    FormMain* form = findWindow(QStringLiteral("Form_main"));
    form->show();
    form->control(QStringLiteral("cb_ensayo"))->setFocus(Qt::OtherFocusReason);
    form->refreshData();
    QApplication::exec();
    endProcess();
}
