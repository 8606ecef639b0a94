// The export race: a grid of N generated rows copied through the xlsx target, which
// writes the .xlsx into DIR, its rows' scratch folder under DIR too, and opens nothing.
//   bench_export ROWS DIR
// Prints "rows=N export_s=T rss_grid_kib=K rss_peak_kib=K gui_gap_ms=G": the peak resident
// memory once the grid is full and at the end, so what the export adds shows apart from
// the grid, and the longest the GUI thread went without turning its event loop.

#include "bench/export/benchrows.h"
#include "bench/guigap.h"

#include "core/sheet/exportsheet.h"
#include "core/sheet/xlsxtarget.h"
#include "core/table/rowstore.h"
#include "sistemas/abm/planilla.h"
#include "ui/grid/gridensayos.h"
#include "ui/messagebox.h"

#include <QApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Keeps the written file where it is: the race measures writing it, not showing it.
class KeepFile : public WorkbookViewer {
public:
    bool available() const override { return true; }
    Outcome<void, SheetFailure> open(const QString& path) override
    {
        written = path.toStdString();
        return {};
    }
    std::string written;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_export ROWS DIR\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    bool failed = false;
    setMessageBoxHandler([&failed](MessageIcon, const QString&, const QString& text) {
        std::fprintf(stderr, "bench_export: %s\n", qPrintable(text));
        failed = true;
    });

    GridEnsayos grid;
    grid.resize(980, 370);
    auto viewer = std::make_shared<KeepFile>();
    XlsxOpener opener({QString::fromLocal8Bit(argv[2]), {}}, viewer, QString::fromLocal8Bit(argv[2]));
    benchrows::Row row;
    RowStore packed;
    for (long i = 0; i < rows; ++i) {
        benchrows::makeRow(row, i);
        packed.append(row);
    }
    grid.addRows(std::move(packed));
    grid.goTop();
    grid.showAndDispatchEvents();
    const long rssGrid = peakRssKiB();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bench::GuiGap gap;
    exportSheet(gridSheet(grid), opener, nullptr);
    const auto end = Clock::now();
    const qint64 longestGap = gap.longest();
    if (failed || viewer->written.empty())
        return 1;
    std::printf("rows=%d export_s=%.6f rss_grid_kib=%ld rss_peak_kib=%ld bytes=%ju gui_gap_ms=%lld\n", grid.itemCount(),
                std::chrono::duration<double>(end - start).count(), rssGrid, peakRssKiB(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(viewer->written)),
                static_cast<long long>(longestGap));
    std::fflush(stdout);
    std::_Exit(0);
}
