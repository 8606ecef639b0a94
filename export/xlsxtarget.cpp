#include "export/xlsxtarget.h"

#include "export/columnfit.h"
#include "export/failurecode.h"
#include "export/sheettext.h"
#include "export/temporaryfolder.h"

#include <QDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Opened = Outcome<std::unique_ptr<SheetTarget>>;

// libxlsxwriter counts rows from 0.
constexpr lxw_row_t kTitleIndex = kTitleRow - 1;
constexpr lxw_row_t kHeaderIndex = kHeaderRow - 1;
constexpr lxw_row_t kFirstDataIndex = kFirstDataRow - 1;
// A spreadsheet gives a row of the sheet font 1.275 times its size, in quarter points.
constexpr double kRowHeightPerPoint = 1.275;

// libxlsxwriter's messages end in a full stop, the system's do not.
std::string withoutFullStop(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}
std::string sentence(const std::string& text) { return withoutFullStop(text) + "."; }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool escapeAt(std::string_view text, std::size_t i)
{
    return i + 7 <= text.size() && text[i] == '_' && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHex(text[i + 2]) &&
           isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_';
}

using Step = Outcome<void>;

Step failed(const std::string& why) { return Step::failure("No se pudo escribir la planilla: " + sentence(why)); }

Step checked(lxw_error error) { return error == LXW_NO_ERROR ? Step() : failed(lxw_strerror(error)); }

class XlsxTarget : public SheetTarget {
public:
    XlsxTarget(std::shared_ptr<WorkbookViewer> viewer, QString folder)
        : viewer_(std::move(viewer)),
          folder_(std::move(folder)),
          path_(folder_ + QStringLiteral("/") + QString::fromLatin1(kWorkbookFileName))
    {}

    // A workbook that is not shown goes with its folder; one not saved is not written.
    ~XlsxTarget() override
    {
        if (workbook_) {
            // Freeing leaves the rows' scratch file open, and Windows keeps a folder that
            // holds an open file.
            if (sheet_ && sheet_->optimize_tmpfile) {
                std::fclose(sheet_->optimize_tmpfile);
                sheet_->optimize_tmpfile = nullptr;
            }
            lxw_workbook_free(workbook_);
        }
        if (!shown_)
            QDir(folder_).removeRecursively();
    }

    Step startWorkbook(const WorkbookStart& start) override
    {
        columns_ = start.columns;
        fitter_ = std::make_unique<ColumnFitter>(start.fontName, start.fontSize);
        const QByteArray path = QDir::toNativeSeparators(path_).toUtf8();
        const QByteArray scratch = QDir::toNativeSeparators(folder_).toUtf8();
        lxw_workbook_options options{};
        // Rows go out in order and leave memory as they are written.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(scratch.constData());
        workbook_ = workbook_new_opt(path.constData(), &options);
        if (!workbook_)
            return failed(std::string("no se puede crear el archivo ") + path.constData() + ": " +
                          std::strerror(errno));
        // Every cell without a format of its own takes the workbook's default format, so
        // giving that one the sheet font sets the whole sheet, empty cells included. The
        // theme scheme is dropped, else a spreadsheet would show the theme font instead.
        lxw_format* defaults = STAILQ_FIRST(workbook_->formats);
        format_set_font_name(defaults, start.fontName.c_str());
        format_set_font_size(defaults, start.fontSize);
        format_set_font_scheme(defaults, "");
        bold_ = workbook_add_format(workbook_);
        format_set_font_name(bold_, start.fontName.c_str());
        format_set_font_size(bold_, start.fontSize);
        format_set_bold(bold_);

        sheet_ = workbook_add_worksheet(workbook_, nullptr);
        if (!sheet_)
            return failed("no se puede agregar la hoja");
        worksheet_set_default_row(sheet_, std::round(start.fontSize * kRowHeightPerPoint * 4) / 4, LXW_FALSE);
        // In constant-memory mode no row can be written above one already written: the
        // empty title cell goes in now, though a spreadsheet would receive it last.
        return checked(worksheet_write_blank(sheet_, kTitleIndex, 0, bold_));
    }

    Step writeHeaderRow(std::span<const std::string> texts) override
    {
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const auto column = static_cast<lxw_col_t>(j);
            const lxw_error written =
                texts[j].empty() ? worksheet_write_blank(sheet_, kHeaderIndex, column, bold_)
                                 : worksheet_write_string(sheet_, kHeaderIndex, column, literal(texts[j]), bold_);
            if (written != LXW_NO_ERROR)
                return checked(written);
            if (!texts[j].empty())
                fitter_->take(static_cast<int>(j), texts[j], true);
        }
        return {};
    }

    Step writeDataRow(std::span<const SheetValue> values) override
    {
        for (std::size_t j = 0; j < values.size(); ++j) {
            const SheetValue& value = values[j];
            const auto column = static_cast<lxw_col_t>(j);
            lxw_error written = LXW_NO_ERROR;
            switch (value.kind) {
            case SheetValue::Kind::WholeNumber:
                written = worksheet_write_number(sheet_, nextRow_, column, value.whole, nullptr);
                fitter_->takeNumber(static_cast<int>(j), value.whole);
                break;
            case SheetValue::Kind::Number:
                written = worksheet_write_number(sheet_, nextRow_, column, value.number, nullptr);
                fitter_->takeNumber(static_cast<int>(j), value.number);
                break;
            case SheetValue::Kind::Text:
                written = worksheet_write_string(sheet_, nextRow_, column, literal(value.text), nullptr);
                fitter_->take(static_cast<int>(j), value.text, false);
                break;
            case SheetValue::Kind::Empty:
                break;
            }
            if (written != LXW_NO_ERROR)
                return checked(written);
        }
        ++nextRow_;
        return {};
    }

    Step fitColumns() override
    {
        const std::vector<double> widths = fitter_->widths(columns_);
        for (std::size_t c = 0; c < widths.size(); ++c)
            if (widths[c] > 0)
                if (const Step set = checked(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c),
                                                                  static_cast<lxw_col_t>(c), widths[c], nullptr));
                    !set)
                    return set;
        return {};
    }

    Step finishTitleCell() override
    {
        worksheet_set_selection(sheet_, kTitleIndex, 0, kTitleIndex, 0);
        return {};
    }

    Step save() override
    {
        // Rows wait in a scratch file that libxlsxwriter writes without looking back;
        // a full disk shows only in its error flag.
        if (sheet_->optimize_tmpfile &&
            (std::fflush(sheet_->optimize_tmpfile) != 0 || std::ferror(sheet_->optimize_tmpfile)))
            return failed(std::string("no se pudo escribir en ") + QDir::toNativeSeparators(folder_).toStdString() +
                          ": " + std::strerror(errno ? errno : EIO));
        const lxw_error closed = workbook_close(workbook_);
        workbook_ = nullptr;
        if (closed != LXW_NO_ERROR)
            return failed(errno ? withoutFullStop(lxw_strerror(closed)) + ": " + std::strerror(errno)
                                : std::string(lxw_strerror(closed)));
        return {};
    }

    Step show() override
    {
        // A workbook that nobody opens is of no use: the folder goes with it.
        Step opened = viewer_->open(QDir::toNativeSeparators(path_));
        shown_ = opened.ok();
        return opened;
    }

private:
    // A NUL-terminated copy for libxlsxwriter, escaped as a workbook needs it.
    const char* literal(std::string_view text)
    {
        const std::string_view escaped = xlsxLiteral(text, escaped_);
        if (escaped.data() != escaped_.data())
            escaped_.assign(escaped);
        return escaped_.c_str();
    }

    std::shared_ptr<WorkbookViewer> viewer_;
    QString folder_;
    QString path_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::unique_ptr<ColumnFitter> fitter_;
    int columns_ = 0;
    lxw_row_t nextRow_ = kFirstDataIndex;
    std::string escaped_;
    bool shown_ = false;
};

}  // namespace

std::string_view xlsxLiteral(std::string_view text, std::string& buffer)
{
    if (text.find('_') == std::string_view::npos)
        return text;
    static constexpr std::string_view kEscapedUnderscore = "_x005F";
    constexpr std::size_t kEscapeLength = 7;  // "_xHHHH_"
    buffer.clear();
    // The cell's limit holds for the text as stored: an escape goes whole or not at all,
    // and so does a character that takes two UTF-16 units.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const bool escape = escapeAt(text, i);
        std::size_t length = escape ? kEscapeLength : 1;
        while (!escape && i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::size_t width = escape ? kEscapedUnderscore.size() + kEscapeLength : length == 4 ? 2 : 1;
        if (units + width > kMostCellCharacters)
            break;
        if (escape)
            buffer += kEscapedUnderscore;
        buffer.append(text.substr(i, length));
        units += width;
        i += length;
    }
    return buffer;
}

XlsxOpener::XlsxOpener(std::shared_ptr<WorkbookViewer> viewer, QString tempRoot)
    : viewer_(std::move(viewer)),
      tempRoot_(std::move(tempRoot))
{}

Opened XlsxOpener::open()
{
    if (!viewer_ || !viewer_->available())
        return Opened::failure(hresultName(kClassStringFailure));
    const QString root = tempRoot_.isEmpty() ? temporaryRoot() : tempRoot_;
    removeStaleExportFolders(root, QDateTime::currentDateTime());
    const Outcome<QString> folder = makePrivateFolder(root);
    if (!folder)
        return Opened::failure(folder.error());
    return std::unique_ptr<SheetTarget>(std::make_unique<XlsxTarget>(viewer_, *folder));
}
