#include "xlsxfile.h"

#include <xlsxwriter.h>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <memory>

namespace {

// libxlsxwriter prints numbers with the C library, which follows LC_NUMERIC: under a
// Spanish locale 1234.5 would be written "1234,5" and the file would be corrupt.
class CNumericLocale {
public:
    CNumericLocale() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (c_)
            previous_ = uselocale(c_);
    }
    ~CNumericLocale()
    {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    bool active() const { return c_ != nullptr; }

private:
    locale_t c_;
    locale_t previous_ = nullptr;
};

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Every cell without a format of its own takes the workbook's default format, so giving
// that one the sheet font sets the whole sheet, empty cells included. The theme scheme
// is dropped, else Excel would show the theme font instead of the name.
void setDefaultFont(lxw_workbook* workbook, const WorkbookSheet& sheet)
{
    lxw_format* defaults = STAILQ_FIRST(workbook->formats);
    format_set_font_name(defaults, sheet.fontName().c_str());
    format_set_font_size(defaults, sheet.fontSize());
    format_set_font_scheme(defaults, "");
}

lxw_error writeCell(lxw_worksheet* worksheet, const WorkbookSheet::CellView& cell, lxw_format* format,
                    std::string& text)
{
    const auto row = static_cast<lxw_row_t>(cell.row - 1);
    const auto column = static_cast<lxw_col_t>(cell.column - 1);
    switch (cell.kind) {
    case WorkbookSheet::Kind::Text:
        text.assign(cell.text);
        return worksheet_write_string(worksheet, row, column, text.c_str(), format);
    case WorkbookSheet::Kind::Integer:
        return worksheet_write_number(worksheet, row, column, cell.integer, format);
    case WorkbookSheet::Kind::Number:
        return worksheet_write_number(worksheet, row, column, cell.number, format);
    case WorkbookSheet::Kind::Logical:
        return worksheet_write_boolean(worksheet, row, column, cell.logical, format);
    case WorkbookSheet::Kind::Empty:
        break;
    }
    return format ? worksheet_write_blank(worksheet, row, column, format) : LXW_NO_ERROR;
}

} // namespace

std::string writeXlsxFile(WorkbookSheet& sheet, const std::string& path, const std::string& scratchFolder)
{
    const CNumericLocale numbers;
    if (!numbers.active())
        return "the C locale is not available";

    lxw_workbook_options options{};
    // Rows go out in order and leave memory as they are written.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(scratchFolder.c_str());
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook)
        return "cannot create " + path;
    setDefaultFont(workbook.get(), sheet);

    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_font_name(bold, sheet.fontName().c_str());
    format_set_font_size(bold, sheet.fontSize());
    format_set_bold(bold);

    lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), nullptr);
    if (!worksheet)
        return "cannot add a worksheet";

    // The row height that goes with the sheet font, as a spreadsheet would give it.
    worksheet_set_default_row(worksheet, std::round(sheet.fontSize() * 1.275 * 4) / 4, LXW_FALSE);

    const std::vector<double>& widths = sheet.columnWidths();
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (widths[c] > 0)
            worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    }
    const auto selectedRow = static_cast<lxw_row_t>(sheet.selectedRow() - 1);
    const auto selectedColumn = static_cast<lxw_col_t>(sheet.selectedColumn() - 1);
    worksheet_set_selection(worksheet, selectedRow, selectedColumn, selectedRow, selectedColumn);

    try {
        WorkbookSheet::Cursor cursor(sheet);
        WorkbookSheet::CellView cell;
        std::string text;
        while (cursor.next(cell)) {
            const lxw_error error = writeCell(worksheet, cell, cell.bold ? bold : nullptr, text);
            if (error != LXW_NO_ERROR)
                return lxw_strerror(error);
        }
    } catch (const SpoolError& e) {
        return e.what();
    }

    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR)
        return std::string("cannot write ") + path + ": " + lxw_strerror(error);
    return {};
}
