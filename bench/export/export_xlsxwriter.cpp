// The export race's peer: libxlsxwriter alone, in constant-memory mode, writing the
// workbook that the export writes for the same generated grid: Arial 10 throughout, the
// rows as high as that font makes them, the empty bold title, bold headers, rows from
// sheet row 6 with each cell as the grid shows it and gives it back, the headers and the
// text columns' cells (the empty ones too) formatted as text. Only the column widths,
// which the export works out from the cells, are not there.
//   export_xlsxwriter ROWS FILE
// Only the library's calls are timed; building each row's cells is timed apart.
// Prints "rows=N export_s=T cells_s=C rss_peak_kib=K".

#include "bench/export/benchrows.h"

#include "core/table/cellpicture.h"
#include "core/table/gridcolumns.h"

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct SheetCell {
    Cell::Kind kind = Cell::Kind::Empty;
    std::string text;
    double number = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: export_xlsxwriter ROWS FILE\n");
        return 2;
    }
    const long rows = std::atol(argv[1]);
    Clock::duration spent{};
    auto start = Clock::now();

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(argv[2], &options);
    lxw_format* defaults = STAILQ_FIRST(workbook->formats);
    format_set_font_name(defaults, "Arial");
    format_set_font_size(defaults, 10);
    format_set_font_scheme(defaults, "");
    const auto format = [workbook](bool bold, bool text) {
        lxw_format* made = workbook_add_format(workbook);
        format_set_font_name(made, "Arial");
        format_set_font_size(made, 10);
        if (bold)
            format_set_bold(made);
        if (text)
            format_set_num_format(made, "@");
        return made;
    };
    lxw_format* bold = format(true, false);
    lxw_format* boldText = format(true, true);
    lxw_format* textFormat = format(false, true);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_set_default_row(sheet, 12.75, LXW_FALSE);
    worksheet_write_blank(sheet, 0, 0, bold);
    std::array<bool, benchrows::kColumns> textColumn{};
    for (int c = 0; c < benchrows::kColumns; ++c) {
        const ColumnDefinition& column = kGridColumns[static_cast<std::size_t>(c)];
        textColumn[static_cast<std::size_t>(c)] = column.picture.type == CellPicture::Type::Character;
        worksheet_write_string(sheet, 3, static_cast<lxw_col_t>(c), std::string(column.header).c_str(), boldText);
    }
    spent += Clock::now() - start;

    benchrows::Row row;
    std::array<SheetCell, benchrows::kColumns> cells;
    std::string text;
    Clock::duration building{};
    for (long i = 0; i < rows; ++i) {
        const auto made = Clock::now();
        benchrows::makeRow(row, i);
        for (int c = 0; c < benchrows::kColumns; ++c) {
            const Cell cell = showCell(static_cast<GridColumn>(c + 1), row[static_cast<std::size_t>(c)], text);
            cells[c].kind = cell.kind;
            cells[c].text.assign(cell.text);
            cells[c].number = cell.number;
        }
        start = Clock::now();
        building += start - made;
        const auto sheetRow = static_cast<lxw_row_t>(5 + i);
        for (int c = 0; c < benchrows::kColumns; ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            const bool hasText = cells[c].kind == Cell::Kind::Text && !cells[c].text.empty();
            lxw_format* shown = textColumn[static_cast<std::size_t>(c)] || hasText ? textFormat : nullptr;
            if (cells[c].kind == Cell::Kind::Number)
                worksheet_write_number(sheet, sheetRow, column, cells[c].number, shown);
            else if (hasText)
                worksheet_write_string(sheet, sheetRow, column, cells[c].text.c_str(), shown);
            else if (shown)
                worksheet_write_blank(sheet, sheetRow, column, shown);
        }
        spent += Clock::now() - start;
    }
    start = Clock::now();
    const lxw_error error = workbook_close(workbook);
    spent += Clock::now() - start;
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "export_xlsxwriter: %s\n", lxw_strerror(error));
        return 1;
    }
    std::printf("rows=%ld export_s=%.6f cells_s=%.6f rss_peak_kib=%ld\n", rows,
                std::chrono::duration<double>(spent).count(), std::chrono::duration<double>(building).count(),
                peakRssKiB());
    return 0;
}
