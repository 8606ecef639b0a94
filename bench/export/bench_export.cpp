// The export race: a grid of N generated rows copied through the xlsx target, which
// writes the .xlsx into DIR, its rows' scratch folder under DIR too, and opens nothing.
//   bench_export ROWS DIR
// Prints "rows=N export_s=T rss_grid_kib=K rss_peak_kib=K gui_gap_ms=G read_s=R fit_s=F":
// the peak resident memory once the grid is full and at the end, so what the export adds
// shows apart from the grid, the longest the GUI thread went without turning its event
// loop, and two parts of the export's time that libxlsxwriter's own calls do not count:
// the same copy into a target that keeps nothing (the grid's rows read and made sheet
// values), and what fitting the columns as the xlsx target does adds to it.

#include "bench/export/benchrows.h"
#include "bench/guigap.h"

#include "core/sheet/columnfit.h"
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

// Takes every step and keeps nothing: what is left is the copy's own reading of the rows.
class Discard : public SheetTarget {
public:
    Outcome<void, SheetFailure> startWorkbook(const WorkbookStart&) override { return {}; }
    Outcome<void, SheetFailure> writeHeaderRow(std::span<const std::string>) override { return {}; }
    Outcome<void, SheetFailure> writeDataRow(std::span<const SheetValue>) override { return {}; }
    Outcome<void, SheetFailure> fitColumns() override { return {}; }
    Outcome<void, SheetFailure> finishTitleCell() override { return {}; }
    Outcome<void, SheetFailure> save() override { return {}; }
    Outcome<void, SheetFailure> show() override { return {}; }
};

// Fits the columns to what passes, as the xlsx target does, and writes nothing.
class FitOnly : public Discard {
public:
    Outcome<void, SheetFailure> startWorkbook(const WorkbookStart& start) override
    {
        fitter_ = std::make_unique<ColumnFitter>(start.fontName, start.fontSize);
        columns_ = start.columns();
        return {};
    }
    Outcome<void, SheetFailure> writeHeaderRow(std::span<const std::string> texts) override
    {
        for (std::size_t j = 0; j < texts.size(); ++j)
            if (!texts[j].empty())
                fitter_->take(static_cast<int>(j), texts[j], true);
        return {};
    }
    Outcome<void, SheetFailure> writeDataRow(std::span<const SheetValue> values) override
    {
        for (std::size_t j = 0; j < values.size(); ++j) {
            const int column = static_cast<int>(j);
            switch (values[j].kind) {
            case SheetValue::Kind::WholeNumber:
                fitter_->takeNumber(column, values[j].whole);
                break;
            case SheetValue::Kind::Number:
                fitter_->takeNumber(column, values[j].number);
                break;
            case SheetValue::Kind::Text:
                fitter_->take(column, values[j].text, false);
                break;
            case SheetValue::Kind::Empty:
                break;
            }
        }
        return {};
    }
    Outcome<void, SheetFailure> fitColumns() override
    {
        fitter_->widths(columns_);
        return {};
    }

private:
    std::unique_ptr<ColumnFitter> fitter_;
    int columns_ = 0;
};

double copySeconds(const ExportSheet& sheet, SheetTarget& target)
{
    const Cancellation never;
    const auto start = std::chrono::steady_clock::now();
    if (!copySheet(sheet, target, never, kMostDataRows, [](int) {})) {
        std::fprintf(stderr, "bench_export: a copy that keeps nothing failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    const long rssPeak = peakRssKiB();
    Discard discard;
    FitOnly fitOnly;
    const double read = copySeconds(gridSheet(grid), discard);
    const double fitted = copySeconds(gridSheet(grid), fitOnly);
    std::printf("rows=%d export_s=%.6f rss_grid_kib=%ld rss_peak_kib=%ld bytes=%ju gui_gap_ms=%lld read_s=%.6f "
                "fit_s=%.6f\n",
                grid.itemCount(), std::chrono::duration<double>(end - start).count(), rssGrid, rssPeak,
                static_cast<std::uintmax_t>(std::filesystem::file_size(viewer->written)),
                static_cast<long long>(longestGap), read, fitted - read);
    std::fflush(stdout);
    std::_Exit(0);
}
