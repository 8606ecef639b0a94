// The program's own search, headless: start-up's state, the code typed, the date
// range set, then buscarEnsayos from its two queries to the grid shown on screen.
//   bench_search [--tls] CODE    runs the search for the assay CODE, over a plain
//                                connection as its peers use, or with --tls over TLS
//                                as the program's default ServerTls=preferred gives
//   bench_search --query CODE    prints the result statement that search sends
// The access code and its hash come in BENCH_ACCESS_CODE and BENCH_ACCESS_HASH, the
// server in the ENSAYOS_TEST_DB_* settings. Prints "rows=N startup_s=T search_s=T total_s=T
// gui_gap_ms=G", G the longest the GUI thread went without turning its event loop.

#include "bench/guigap.h"
#include "bench/search/benchenv.h"

#include "common/texthelpers.h"
#include "core/search/sqltexts.h"
#include "sistemas/abm/appstate.h"
#include "sistemas/abm/buscarensayos.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "ui/grid/gridensayos.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cstdio>

namespace {

const QDate kDesde(2000, 1, 1);
const QDate kHasta(2030, 12, 31);

int printQuery(const std::string& code)
{
    const std::string sql =
        resultQuery(code, DateToDigits({kDesde.year(), kDesde.month(), kDesde.day()}),
                    DateToDigits({kHasta.year(), kHasta.month(), kHasta.day()}), sortOptions().front().orderBy);
    std::fwrite(sql.data(), 1, sql.size(), stdout);
    return 0;
}

template <class W>
W* controlOf(FormMain& form, const char* name)
{
    return qobject_cast<W*>(form.control(QLatin1String(name)));
}

}  // namespace

int main(int argc, char** argv)
{
    const auto start = bench::Clock::now();
    if (argc == 3 && std::string(argv[1]) == "--query")
        return printQuery(argv[2]);
    const bool tls = argc == 3 && std::string(argv[1]) == "--tls";
    if (argc != 2 && !tls) {
        std::fprintf(stderr, "usage: bench_search [--query | --tls] CODE\n");
        return 2;
    }
    const std::string assay = argv[argc - 1];
    QApplication app(argc, argv);
    bool failed = false;
    setMessageBoxHandler([&failed](MessageIcon, const QString&, const QString& text) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(text));
        failed = true;
    });

    AppState state;
    state.settings.ServerAddress = bench::env("ENSAYOS_TEST_DB_HOST", "127.0.0.1");
    state.settings.ServerPort = bench::envPort();
    state.settings.ServerUser = bench::env("ENSAYOS_TEST_DB_USER");
    state.settings.ServerPassword = bench::env("ENSAYOS_TEST_DB_PASSWORD");
    state.settings.AccessCodeHash = bench::env("BENCH_ACCESS_HASH");
    state.settings.ServerTls = tls ? TlsMode::Preferred : TlsMode::Off;
    ConnectionOptions options;
    options.port = state.settings.ServerPort;
    options.tls = state.settings.ServerTls;
    state.OSERVER = FlaggedSession::New(state.settings.ServerAddress, state.settings.ServerUser,
                                        state.settings.ServerPassword, options);
    if (state.OSERVER.NetErr() || !state.OSERVER.SelectDB(kAssayDatabase)) {
        std::fprintf(stderr, "bench_search: %s\n", state.OSERVER.Error().c_str());
        return 1;
    }
    state.AORDEN = sortOptions();
    state.AENSAYOS = *readCatalogue(state.OSERVER.session());
    state.OFORMMAIN = buildMainWindow(state);
    FormMain& form = *state.OFORMMAIN;

    int index = -1;
    for (std::size_t i = 0; i < state.AENSAYOS.size(); ++i) {
        const FieldValue& code = state.AENSAYOS[i].code;
        if (code.kind() == FieldValue::Kind::Text && TrimBlanks(code.asText()) == assay)
            index = static_cast<int>(i);
    }
    if (index < 0) {
        std::fprintf(stderr, "bench_search: no assay %s\n", assay.c_str());
        return 1;
    }
    controlOf<QLineEdit>(form, "txt_clave")->setText(QString::fromStdString(bench::env("BENCH_ACCESS_CODE")));
    controlOf<QDateEdit>(form, "fechaDesde")->setDate(kDesde);
    controlOf<QDateEdit>(form, "fechaHasta")->setDate(kHasta);
    {
        // Choosing the assay searches at once in the window; here the search runs below, timed.
        auto* assays = controlOf<QComboBox>(form, "cb_ensayo");
        const QSignalBlocker quiet(assays);
        assays->setCurrentIndex(index);
    }
    const auto searchStart = bench::Clock::now();
    const bench::GuiGap gap;
    buscarEnsayos(state);
    const auto end = bench::Clock::now();
    const qint64 longestGap = gap.longest();
    if (failed)
        return 1;

    std::printf("rows=%d startup_s=%.6f search_s=%.6f total_s=%.6f gui_gap_ms=%lld\n", form.grid()->itemCount(),
                bench::seconds(start, searchStart), bench::seconds(searchStart, end), bench::seconds(start, end),
                static_cast<long long>(longestGap));
    std::fflush(stdout);
    // The window and the session live until the process ends, as in the program.
    std::_Exit(0);
}
