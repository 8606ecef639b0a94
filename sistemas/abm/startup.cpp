#include "sistemas/abm/startup.h"

#include "common/processend.h"
#include "export/exportgrid.h"
#include "sistemas/abm/buscarensayos.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/queryfailure.h"
#include "sistemas/abm/serverpassword.h"
#include "sistemas/abm/sqltexts.h"
#include "ui/blockingcall.h"
#include "ui/grid/gridensayos.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <iostream>

namespace {

// Lives until the process ends, like the window and the session in it.
AppState* programState = nullptr;

[[noreturn]] void endWithSettingsProblem(const std::string& message)
{
    std::cerr << message << '\n';
    msgStop(QString::fromStdString(message));
    endProcess();
}

}  // namespace

ConnectionOptions connectionOptions(const StartupSettings& settings)
{
    ConnectionOptions options;
    options.port = settings.ServerPort;
    options.timeoutSeconds = settings.ServerTimeout;
    options.tls = settings.ServerTls;
    options.caFile = settings.ServerCaFile;
    return options;
}

BlockingCallRunner statementRunner(const AppState& state)
{
    return [&state](const std::function<void()>& call) {
        runKeepingWindowsAlive(call,
                               [&state] { return state.OFORMMAIN ? state.OFORMMAIN->liveControls() : QWidgetList(); });
    };
}

std::vector<SortOption> sortOptions()
{
    return {
        {"Fecha/Hora", "fecha, hora"}, {"Producto/Formula", "codi_prod, codi_form"}, {"Descripci\u00f3n", "desc_prod"}};
}

std::vector<CatalogEntry> loadCatalogue(DbSession& session)
{
    std::vector<CatalogEntry> catalogue;
    static constexpr ColumnNeed kNeeds[] = {{"desc_ensayo", {}}, {"codi_ensayo", {}}};
    Outcome<QueryResult, SessionFailure> ran = session.run(kCatalogueQuery, kNeeds);
    if (!ran) {
        reportFailedQuery("No se pudo leer el cat\u00e1logo de ensayos.", ran.error());
        return catalogue;
    }
    QueryResult& result = *ran;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        catalogue.push_back({row->FieldGet("desc_ensayo"), row->FieldGet("codi_ensayo")});
        result.Skip();
    }
    return catalogue;
}

FormMain* buildMainWindow(AppState& state)
{
    QStringList descriptions;
    for (const CatalogEntry& entry : state.AENSAYOS)
        descriptions << QString::fromUtf8(entry.description.textOrEmpty());
    QStringList labels;
    for (const SortOption& option : state.AORDEN)
        labels << QString::fromStdString(option.label);
    return new FormMain(descriptions, labels, [&state] { buscarEnsayos(state); });
}

void MAIN(const StartupSettings& settings)
{
    programState = new AppState{settings, {}, {}, {}, nullptr};
    AppState& state = *programState;

    state.OSERVER = DbSession::New(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                                   connectionOptions(settings), statementRunner(state));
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
    FormMain* form = state.OFORMMAIN;
    form->grid()->setExporter(makeGridExporter(settings.SpreadsheetCommand, [form] { return form->liveControls(); }));

    form->center();
    form->show();
    form->control(QStringLiteral("cb_ensayo"))->setFocus(Qt::OtherFocusReason);
    QApplication::exec();
    endProcess();
}

void startFromSettings(const std::optional<std::string>& configFile)
{
    const SettingsFiles files = locateSettingsFiles(configFile);
    Outcome<StartupSettings> settings = readStartupSettings(files);
    if (!settings)
        endWithSettingsProblem(settings.error());
    Outcome<std::string> password = startupPassword(*settings, configFile, files.user);
    if (!password)
        endWithSettingsProblem(password.error());
    settings->ServerPassword = std::move(*password);
    MAIN(*settings);
}
