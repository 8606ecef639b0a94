// Times N realistic assay rows going into the grid as the search hands them over, then
// show, under the offscreen platform, and reports the peak resident memory.
//   bench_grid [rows]   (default 100000)

#include "core/table/rowstore.h"
#include "ui/grid/gridensayos.h"

#include <QApplication>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

using Row = std::array<FieldValue, kGridColumnCount>;

// A pool of distinct rows shaped like the search's: padded database texts, a date
// text, measurements with three decimals.
std::vector<Row> makePool(std::size_t size)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> measurement(-500.0, 250000.0);
    const char* users[] = {"jperez", "mgonzalez", "laboratorio", "rfernandez"};
    std::vector<Row> pool(size);
    for (std::size_t i = 0; i < size; ++i) {
        Row& r = pool[i];
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02zu/%02zu/2019", i % 28 + 1, i % 12 + 1);
        r[1] = FieldValue::text(buf);
        std::snprintf(buf, sizeof buf, "%02zu:%02zu:%02zu", i % 24, i % 60, (i * 7) % 60);
        r[2] = FieldValue::text(buf);
        r[3] = FieldValue::text(std::string(users[i % 4]) + std::string(20 - std::string(users[i % 4]).size(), ' '));
        std::snprintf(buf, sizeof buf, "PR%05zu   ", i);
        r[4] = FieldValue::text(buf);
        r[5] = FieldValue::text("F" + std::to_string(i % 100));
        std::string description = "Producto de ensayo número " + std::to_string(i) + " lote A";
        description.resize(60, ' ');
        r[6] = FieldValue::text(description);
        for (int m = 7; m < kGridColumnCount; ++m)
            r[m] = FieldValue::number(std::round(measurement(random) * 1000.0) / 1000.0);
    }
    return pool;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;

    std::vector<Row> pool = makePool(1000);
    GridEnsayos grid;
    grid.resize(980, 370);
    const long rssBefore = peakRssKiB();

    using Clock = std::chrono::steady_clock;
    // As the search does: rows packed as they come, handed to the grid a full block at a time.
    const auto t0 = Clock::now();
    RowStore packing;
    for (long i = 0; i < rows; ++i) {
        Row& r = pool[static_cast<std::size_t>(i) % pool.size()];
        r[0] = FieldValue::number(static_cast<double>(i + 1));
        packing.append(r);
        if (RowStore full = packing.takeFullBlocks(); full.rowCount() > 0)
            grid.addRows(std::move(full));
    }
    grid.addRows(std::move(packing));
    const auto t1 = Clock::now();
    grid.goTop();
    grid.showAndDispatchEvents();
    const auto t2 = Clock::now();

    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("rows            %ld\n", rows);
    std::printf("rows in         %.1f ms (%.0f ns/row)\n", ms(t1 - t0), ms(t1 - t0) * 1e6 / std::max(1L, rows));
    std::printf("goTop+show      %.1f ms\n", ms(t2 - t1));
    std::printf("peak RSS        %ld KiB (grew %ld KiB while filling)\n", peakRssKiB(), peakRssKiB() - rssBefore);
    return grid.itemCount() == rows ? 0 : 1;
}
