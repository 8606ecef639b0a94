#include "sistemas/abm/startup.h"

#include "common/processend.h"
#include "core/exitstatus.h"
#include "core/messages.h"
#include "core/opening.h"
#include "sistemas/abm/buscarensayos.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/planilla.h"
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

[[noreturn]] void endWithProblem(const std::string& message, ExportStatus status)
{
    std::cerr << message << '\n';
    msgStop(QString::fromStdString(message));
    endStartup(status);
}

}  // namespace

// Rows follow the order of AENSAYOS and AORDEN. An entry without a description still gets a row,
// an empty one, so row and entry numbers stay in step. The two actions hold `state` by reference,
// so it must outlive the window.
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

void MAIN(const StartupSettings& settings)
{
    programState = new AppState{settings, {}, {}, {}, nullptr};
    AppState& state = *programState;
    // Every orderly end says goodbye to the server, the end of a failed start-up too.
    new AtProcessEnd([&state] { state.OSERVER.session().close(); });

    // Connecting, the database and the catalogue go as one job, off the GUI thread; the
    // messages come after, in their order.
    enum class Reached { Nothing, Server, Database } reached = Reached::Nothing;
    Outcome<std::vector<CatalogEntry>, SessionFailure> catalogue = std::vector<CatalogEntry>();
    LongWork work;
    work.run([&](QPromise<int>&, Cancellation& cancellation) {
        state.OSERVER = FlaggedSession::New(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                                            connectionOptions(settings), &cancellation);
        if (state.OSERVER.NetErr())
            return;
        reached = Reached::Server;
        state.OSERVER.SelectDB(kAssayDatabase, &cancellation);
        if (state.OSERVER.NetErr())
            return;
        reached = Reached::Database;
        catalogue = readCatalogue(state.OSERVER.session(), &cancellation);
    });
    if (reached == Reached::Nothing) {
        // A Kerberos logon the server would not take is no missing server: it says what to do.
        const std::optional<SessionFailure>& failure = state.OSERVER.failure();
        if (failure && failure->kind == SessionFailure::Kind::SignOn)
            endWithProblem(signOnFailureText(*failure), ExportStatus::SignOn);
        for (const std::string& text : noServerTexts(state.OSERVER.Error()))
            msgInfo(QString::fromStdString(text));
        endStartup(ExportStatus::NoServer);
    }
    if (reached == Reached::Server) {
        msgInfo(QString::fromStdString(noDatabaseText()));
        endStartup(ExportStatus::NoServer);
    }

    state.AORDEN = sortOptions();
    if (catalogue)
        state.AENSAYOS = std::move(*catalogue);
    else
        msgStop(QString::fromStdString(catalogueFailureText(catalogue.error())));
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
    Outcome<StartupSettings, SettingsFailure> settings = loadSettings(configFile);
    if (!settings)
        endWithProblem(settingsFailureText(settings.error()), ExportStatus::Failed);
    MAIN(*settings);
}
