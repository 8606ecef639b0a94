#include "sistemas/abm/startup.h"

#include "common/processend.h"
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

[[noreturn]] void endWithSettingsProblem(const std::string& message)
{
    std::cerr << message << '\n';
    msgStop(QString::fromStdString(message));
    endProcess();
}

}  // namespace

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
    new AtProcessEnd([&state] { state.OSERVER.close(); });

    // Connecting, the database and the catalogue go as one job, off the GUI thread; the
    // messages come after, in their order.
    Outcome<std::vector<CatalogEntry>, OpeningFailure> opened = std::vector<CatalogEntry>();
    LongWork work;
    work.run([&](QPromise<int>&, Cancellation& cancellation) {
        opened = openSession(state.OSERVER, settings, &cancellation);
    });
    if (!opened && opened.error().step != OpeningFailure::Step::Catalogue) {
        for (const std::string& text : openingFailureTexts(opened.error()))
            msgInfo(QString::fromStdString(text));
        endProcess();
    }

    state.AORDEN = sortOptions();
    if (!opened)
        msgStop(QString::fromStdString(catalogueFailureText(opened.error().session)));
    else
        state.AENSAYOS = std::move(*opened);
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
    Outcome<StartupSettings> settings = loadSettings(configFile);
    if (!settings)
        endWithSettingsProblem(settings.error());
    MAIN(*settings);
}
