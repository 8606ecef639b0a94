#include "sistemas/abm/startup.h"

#include "common/processend.h"
#include "export/exportgrid.h"
#include "sistemas/abm/buscarensayos.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/queryfailure.h"
#include "sistemas/abm/serverpassword.h"
#include "sistemas/abm/sqltexts.h"
#include "ui/grid/gridensayos.h"
#include "ui/longwork.h"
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

std::vector<SortOption> sortOptions()
{
    return {
        {"Fecha/Hora", "fecha, hora"}, {"Producto/Formula", "codi_prod, codi_form"}, {"Descripci\u00f3n", "desc_prod"}};
}

Catalogue loadCatalogue(DbSession& session)
{
    static constexpr ColumnNeed kNeeds[] = {{"desc_ensayo", {}}, {"codi_ensayo", {}}};
    Catalogue catalogue;
    QueryResult result = session.Query(kCatalogueQuery, kNeeds);
    if (session.NetErr()) {
        catalogue.failure = session.lastFailure();
        session.Error();
        return catalogue;
    }
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        catalogue.entries.push_back({row->FieldGet("desc_ensayo"), row->FieldGet("codi_ensayo")});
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
    return new FormMain(descriptions, labels, {[&state] { buscarEnsayos(state); }, [&state] { planilla(state); }});
}

void planilla(AppState& state)
{
    FormMain& form = *state.OFORMMAIN;
    exportSheet(gridSheet(*form.grid()), *spreadsheetOpener(state.settings.SpreadsheetCommand), &form);
}

void MAIN(const StartupSettings& settings)
{
    programState = new AppState{settings, {}, {}, {}, nullptr};
    AppState& state = *programState;
    // Every orderly end says goodbye to the server, the end of a failed start-up too.
    new AtProcessEnd([&state] { state.OSERVER.close(); });

    // Connecting, the database and the catalogue go as one job, off the GUI thread; the
    // messages come after, in their order.
    enum class Reached { Nothing, Server, Database };
    Reached reached = Reached::Nothing;
    Catalogue catalogue;
    LongWork work;
    work.run([&](QPromise<int>&, Cancellation&) {
        state.OSERVER = DbSession::New(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                                       connectionOptions(settings));
        if (state.OSERVER.NetErr())
            return;
        reached = Reached::Server;
        state.OSERVER.SelectDB("tarvo");
        if (state.OSERVER.NetErr())
            return;
        reached = Reached::Database;
        catalogue = loadCatalogue(state.OSERVER);
    });
    if (reached == Reached::Nothing) {
        msgInfo(QStringLiteral("ERROR => No se puede conectar con servidor "));
        msgInfo(QStringLiteral("ERROR;") + QString::fromUtf8(state.OSERVER.Error()));
        endProcess();
    }
    if (reached == Reached::Server) {
        msgInfo(QStringLiteral("ERROR;No se puede conectar con; base de datos"));
        endProcess();
    }

    state.AORDEN = sortOptions();
    if (catalogue.failure)
        msgStop(QString::fromStdString(
            queryFailureText("No se pudo leer el cat\u00e1logo de ensayos.", *catalogue.failure)));
    state.AENSAYOS = std::move(catalogue.entries);
    state.OFORMMAIN = buildMainWindow(state);
    FormMain* form = state.OFORMMAIN;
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
    Outcome<Secret> password = startupPassword(*settings, configFile, files.user);
    if (!password)
        endWithSettingsProblem(password.error());
    settings->ServerPassword = std::move(*password);
    MAIN(*settings);
}
