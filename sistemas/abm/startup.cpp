#include "sistemas/abm/startup.h"

#include "common/processend.h"
#include "export/exportgrid.h"
#include "sistemas/abm/buscarensayos.h"
#include "sistemas/abm/exportcommand.h"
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

// A start-up that fails ends with the status the command line gives the same failure, so
// that whatever started the program (a script, an installer's last page) is not told it
// went well.
[[noreturn]] void endStartup(ExportStatus status) { endProcess(static_cast<int>(status)); }

[[noreturn]] void endWithSettingsProblem(const std::string& message)
{
    std::cerr << message << '\n';
    msgStop(QString::fromStdString(message));
    endStartup(ExportStatus::Failed);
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

Catalogue loadCatalogue(DbSession& session, Cancellation* cancellation)
{
    static constexpr ColumnNeed kNeeds[] = {{"desc_ensayo", {}}, {"codi_ensayo", {}}};
    Catalogue catalogue;
    Outcome<QueryResult, SessionFailure> read = session.run(kCatalogueQuery, kNeeds, cancellation);
    if (!read) {
        catalogue.failure = read.error();
        return catalogue;
    }
    QueryResult& result = *read;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        catalogue.entries.push_back({row->FieldGet("desc_ensayo"), row->FieldGet("codi_ensayo")});
        result.Skip();
    }
    return catalogue;
}

Opening openSession(DbSession& session, const StartupSettings& settings, Cancellation* cancellation)
{
    Opening opening;
    session = DbSession::New(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                             connectionOptions(settings), cancellation);
    if (session.NetErr())
        return opening;
    opening.reached = Opening::Reached::Server;
    session.SelectDB("tarvo", cancellation);
    if (session.NetErr())
        return opening;
    opening.reached = Opening::Reached::Database;
    opening.catalogue = loadCatalogue(session, cancellation);
    return opening;
}

std::vector<std::string> openingFailureTexts(DbSession& session, Opening::Reached reached)
{
    if (reached == Opening::Reached::Nothing)
        return {"ERROR => No se puede conectar con servidor ", "ERROR;" + session.Error()};
    return {"ERROR;No se puede conectar con; base de datos"};
}

std::string catalogueFailureText(const SessionFailure& failure)
{
    return queryFailureText("No se pudo leer el cat\u00e1logo de ensayos.", failure);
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
    const Outcome<std::shared_ptr<TargetOpener>> opener = spreadsheetOpener(state.settings.SpreadsheetCommand);
    if (!opener) {
        msgStop(QString::fromStdString(opener.error()));
        return;
    }
    exportSheet(gridSheet(*form.grid()), **opener, &form);
}

void MAIN(const StartupSettings& settings)
{
    programState = new AppState{settings, {}, {}, {}, nullptr};
    AppState& state = *programState;
    // Every orderly end says goodbye to the server, the end of a failed start-up too.
    new AtProcessEnd([&state] { state.OSERVER.close(); });

    // Connecting, the database and the catalogue go as one job, off the GUI thread; the
    // messages come after, in their order.
    Opening opening;
    LongWork work;
    work.run([&](QPromise<int>&, Cancellation& cancellation) {
        opening = openSession(state.OSERVER, settings, &cancellation);
    });
    if (opening.reached != Opening::Reached::Database) {
        for (const std::string& text : openingFailureTexts(state.OSERVER, opening.reached))
            msgInfo(QString::fromStdString(text));
        endStartup(ExportStatus::NoServer);
    }

    state.AORDEN = sortOptions();
    if (opening.catalogue.failure)
        msgStop(QString::fromStdString(catalogueFailureText(*opening.catalogue.failure)));
    state.AENSAYOS = std::move(opening.catalogue.entries);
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
