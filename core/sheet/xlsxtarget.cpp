#include "core/sheet/xlsxtarget.h"

#include "common/texthelpers.h"
#include "core/sheet/columnfit.h"
#include "core/sheet/failurecode.h"
#include "core/sheet/sheettext.h"
#include "core/sheet/temporaryfolder.h"

#include <QDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Opened = Outcome<std::unique_ptr<SheetTarget>, SheetFailure>;

// libxlsxwriter counts rows from 0.
constexpr lxw_row_t kTitleIndex = kTitleRow - 1;
constexpr lxw_row_t kHeaderIndex = kHeaderRow - 1;
constexpr lxw_row_t kFirstDataIndex = kFirstDataRow - 1;
// A spreadsheet gives a row of the sheet font 1.275 times its size, in quarter points.
constexpr double kRowHeightPerPoint = 1.275;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool escapeAt(std::string_view text, std::size_t i)
{
    return i + 7 <= text.size() && text[i] == '_' && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHex(text[i + 2]) &&
           isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_';
}

using Step = Outcome<void, SheetFailure>;

Step failed(SheetFailure::Kind kind, std::string path = {}, std::string reason = {})
{
    return Step::failure({kind, std::move(path), std::move(reason), std::nullopt, {}});
}

Step checked(lxw_error error)
{
    return error == LXW_NO_ERROR ? Step() : failed(SheetFailure::Kind::WriterFailed, {}, lxw_strerror(error));
}

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// Where one workbook goes: the file being written beside its final name, and the name.
struct WorkbookFile {
    WorkbookPlace place;
    QDateTime when;
    std::unique_ptr<PartialWorkbook> partial;
};

class XlsxTarget : public SheetTarget {
public:
    XlsxTarget(std::shared_ptr<WorkbookViewer> viewer, WorkbookFile file, QString scratch)
        : viewer_(std::move(viewer)),
          file_(std::move(file)),
          scratch_(std::move(scratch))
    {}

    // A workbook that did not reach its place goes, and so does the scratch folder.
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
        file_.partial.reset();
        removeScratchFolder(scratch_);
    }

    Step startWorkbook(const WorkbookStart& start) override
    {
        textColumns_ = start.textColumns;
        fitter_ = std::make_unique<ColumnFitter>(start.fontName, start.fontSize);
        const QByteArray path = QDir::toNativeSeparators(file_.partial->path()).toUtf8();
        const QByteArray scratch = QDir::toNativeSeparators(scratch_).toUtf8();
        lxw_workbook_options options{};
        // Rows go out in order and leave memory as they are written.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(scratch.constData());
        workbook_ = workbook_new_opt(path.constData(), &options);
        if (!workbook_)
            return failed(SheetFailure::Kind::FileNotCreated, path.constData(), std::strerror(errno));
        // Every cell without a format of its own takes the workbook's default format, so
        // giving that one the sheet font sets the whole sheet, empty cells included. The
        // theme scheme is dropped, else a spreadsheet would show the theme font instead.
        lxw_format* defaults = STAILQ_FIRST(workbook_->formats);
        format_set_font_name(defaults, start.fontName.c_str());
        format_set_font_size(defaults, start.fontSize);
        format_set_font_scheme(defaults, "");
        bold_ = sheetFormat(start, true, false);
        boldText_ = sheetFormat(start, true, true);
        text_ = sheetFormat(start, false, true);

        sheet_ = workbook_add_worksheet(workbook_, nullptr);
        if (!sheet_)
            return failed(SheetFailure::Kind::SheetNotAdded);
        worksheet_set_default_row(sheet_, std::round(start.fontSize * kRowHeightPerPoint * 4) / 4, LXW_FALSE);
        // In constant-memory mode no row can be written above one already written: the
        // empty title cell goes in now, though a spreadsheet would receive it last.
        return checked(worksheet_write_blank(sheet_, kTitleIndex, 0, bold_));
    }

    // The header texts are texts to a spreadsheet too, whatever they look like.
    Step writeHeaderRow(std::span<const std::string> texts) override
    {
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const auto column = static_cast<lxw_col_t>(j);
            const lxw_error written =
                texts[j].empty() ? worksheet_write_blank(sheet_, kHeaderIndex, column, boldText_)
                                 : worksheet_write_string(sheet_, kHeaderIndex, column, literal(texts[j]), boldText_);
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
            // A text column's cells are formatted as text, the empty ones too, and so is a
            // text in another column, as Excel's are.
            lxw_format* format = textColumns_[j] || value.kind == SheetValue::Kind::Text ? text_ : nullptr;
            lxw_error written = LXW_NO_ERROR;
            switch (value.kind) {
            case SheetValue::Kind::WholeNumber:
                written = worksheet_write_number(sheet_, nextRow_, column, value.whole, format);
                fitter_->takeNumber(static_cast<int>(j), value.whole);
                break;
            case SheetValue::Kind::Number:
                written = worksheet_write_number(sheet_, nextRow_, column, value.number, format);
                fitter_->takeNumber(static_cast<int>(j), value.number);
                break;
            case SheetValue::Kind::Text:
                written = worksheet_write_string(sheet_, nextRow_, column, literal(value.text), format);
                fitter_->take(static_cast<int>(j), value.text, false);
                break;
            case SheetValue::Kind::Empty:
                if (format)
                    written = worksheet_write_blank(sheet_, nextRow_, column, format);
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
        const std::vector<double> widths = fitter_->widths(static_cast<int>(textColumns_.size()));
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
            return failed(SheetFailure::Kind::ScratchNotWritten, native(scratch_), std::strerror(errno ? errno : EIO));
        const lxw_error closed = workbook_close(workbook_);
        workbook_ = nullptr;
        removeScratchFolder(scratch_);
        if (closed != LXW_NO_ERROR)
            return failed(SheetFailure::Kind::WriterFailed, {},
                          errno ? withoutFullStop(lxw_strerror(closed)) + ": " + std::strerror(errno)
                                : std::string(lxw_strerror(closed)));
        return {};
    }

    // The complete workbook takes its name, then goes to the viewer. One that the viewer
    // cannot open stays where it is, and the message says where.
    Step show() override
    {
        const Outcome<QString, SheetFailure> placed = moveToItsName();
        if (!placed)
            return Step::failure(placed.error());
        if (!viewer_)
            return {};
        return viewer_->open(QDir::toNativeSeparators(*placed));
    }

    // The file being written goes at once, from whichever thread cancels: also when the
    // program ends before the copy has returned (packing a large workbook does not stop
    // to look). The scratch folder goes too once only its mark is left: the rows' file
    // in it has no name, and a folder that still holds more stays for the destructor.
    void interrupt() override
    {
        file_.partial->remove();
        removeScratchFolder(scratch_);
    }

private:
    lxw_format* sheetFormat(const WorkbookStart& start, bool bold, bool text)
    {
        lxw_format* format = workbook_add_format(workbook_);
        format_set_font_name(format, start.fontName.c_str());
        format_set_font_size(format, start.fontSize);
        if (bold)
            format_set_bold(format);
        if (text)
            format_set_num_format(format, "@");
        return format;
    }

    // The complete workbook under its final name: the path, or why it could not get there.
    Outcome<QString, SheetFailure> moveToItsName()
    {
        using Placed = Outcome<QString, SheetFailure>;
        const QString folder = file_.place.folder + QLatin1Char('/');
        const auto failedAs = [](const QString& path, SheetFailure failure) {
            failure.path = native(path);
            return Placed::failure(std::move(failure));
        };
        if (!file_.place.fileName.isEmpty()) {
            const QString path = folder + file_.place.fileName;
            const Outcome<bool, SheetFailure> moved = file_.partial->moveIntoPlace(file_.place.fileName, true);
            return moved ? Placed(path) : failedAs(path, moved.error());
        }
        for (int copy = 1; copy <= kMostCopies; ++copy) {
            const QString name = datedWorkbookName(file_.when, copy);
            const QString path = folder + name;
            const Outcome<bool, SheetFailure> moved = file_.partial->moveIntoPlace(name, false);
            if (!moved)
                return failedAs(path, moved.error());
            if (*moved)
                return path;
        }
        return failedAs(folder + datedWorkbookName(file_.when, kMostCopies),
                        {SheetFailure::Kind::NamesTaken, {}, {}, std::nullopt, {}});
    }

    // A NUL-terminated copy for libxlsxwriter, escaped as a workbook needs it.
    const char* literal(std::string_view text)
    {
        const std::string_view escaped = xlsxLiteral(text, escaped_);
        if (escaped.data() != escaped_.data())
            escaped_.assign(escaped);
        return escaped_.c_str();
    }

    // Workbooks made in the same second, each under a name of its own.
    static constexpr int kMostCopies = 100;

    std::shared_ptr<WorkbookViewer> viewer_;
    WorkbookFile file_;
    QString scratch_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* boldText_ = nullptr;
    lxw_format* text_ = nullptr;
    std::unique_ptr<ColumnFitter> fitter_;
    std::vector<bool> textColumns_;
    lxw_row_t nextRow_ = kFirstDataIndex;
    std::string escaped_;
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

XlsxOpener::XlsxOpener(WorkbookPlace place, std::shared_ptr<WorkbookViewer> viewer, QString scratchRoot)
    : place_(std::move(place)),
      viewer_(std::move(viewer)),
      scratchRoot_(std::move(scratchRoot))
{}

Opened XlsxOpener::open()
{
    const auto failed = [](SheetFailure::Kind kind, std::string about) {
        return Opened::failure({kind, std::move(about), {}, std::nullopt, {}});
    };
    if (viewer_ && !viewer_->available())
        return Opened::failure(
            {SheetFailure::Kind::NoSpreadsheet, {}, hresultName(kClassStringFailure), std::nullopt, {}});
    if (place_.folder.isEmpty())
        return failed(SheetFailure::Kind::NoDocumentsFolder, {});
    if (place_.madeWhenMissing && !QDir().mkpath(place_.folder))
        return failed(SheetFailure::Kind::FolderNotMade, native(place_.folder));
    if (!place_.fileName.isEmpty()) {
        const QString path = place_.folder + QLatin1Char('/') + place_.fileName;
        if (const Outcome<void, Standing> can = replaceable(path); !can)
            return Opened::failure({SheetFailure::Kind::NotReplaceable, native(path), {}, can.error(), {}});
    }
    WorkbookFile file{place_, QDateTime::currentDateTime(), {}};
    Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure> partial = PartialWorkbook::make(
        place_.folder, place_.fileName.isEmpty() ? datedWorkbookName(file.when, 1) : place_.fileName);
    if (!partial)
        return Opened::failure(partial.error());
    file.partial = std::move(*partial);
    const QString root = scratchRoot_.isEmpty() ? temporaryRoot() : scratchRoot_;
    removeStaleScratchFolders(root, file.when);
    const Outcome<QString, SheetFailure> scratch = makeScratchFolder(root);
    if (!scratch)
        return Opened::failure(scratch.error());
    return std::unique_ptr<SheetTarget>(std::make_unique<XlsxTarget>(viewer_, std::move(file), *scratch));
}
