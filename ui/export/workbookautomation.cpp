/*
 * Answers the spreadsheet object model in process, without Excel, by collecting cells and writing
 * an xlsx file for a viewer. WorkbookConnector makes the application object, from which workbooks,
 * sheets, ranges, fonts and columns are reached through get and put by member name. Those objects
 * are thin handles that share one OpenSheet or Application through shared pointers, so a change
 * made through one shows in the others. Nothing reaches the viewer until Visible is set to true.
 * Unknown members, wrong types and wrong argument counts throw automation errors.
 */
#include "workbookautomation.h"

#include "columnfit.h"
#include "failurecode.h"
#include "workbooksheet.h"
#include "xlsxfile.h"

#include <QDir>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Object = std::shared_ptr<AutomationObject>;

// Member names are ASCII; an export asks for a few of them for every cell.
bool sameName(const std::string& a, const char* b)
{
    // Folds ASCII letters by hand, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    // Both names must end together: "Fonts" against "Font" stops at index 4 with a letter left
    // over and does not match.
    return i == a.size() && b[i] == '\0';
}

// Being noreturn, it can end a function that returns a value without a return statement after it.
[[noreturn]] void unknownMember(const char* object, const std::string& member)
{
    throwAutomationError(std::string(object) + "." + member + ": unknown member");
}

int wholeNumber(const AutoValue& value, const std::string& member)
{
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return *n;
    // A double is taken if it holds a whole number: 3.0 gives 3, while 3.5, NaN and the infinities
    // throw. The bound keeps the cast within int.
    if (const auto* d = std::get_if<double>(&value); d && std::isfinite(*d) && std::trunc(*d) == *d
                                                      && std::abs(*d) <= 2147483647.0)
        return static_cast<int>(*d);
    throwAutomationError(member + ": a whole number was expected");
}

// Accepts either numeric alternative; an int32 converts to double exactly. Texts, booleans and the
// rest throw.
double numberOf(const AutoValue& value, const std::string& member)
{
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return *n;
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    throwAutomationError(member + ": a number was expected");
}

void expectArguments(const std::vector<AutoValue>& arguments, std::size_t count, const std::string& member)
{
    if (arguments.size() != count)
        throwAutomationError(member + ": wrong number of arguments");
}

SheetValue sheetValue(const AutoValue& value, const std::string& member)
{
    // The cases follow the order of the alternatives in AutoValue, so a change of that order must
    // be made here too.
    switch (value.index()) {
    case 0: return std::monostate();
    case 1: return std::get<std::string>(value);
    case 2: return std::get<std::int32_t>(value);
    case 3: return std::get<double>(value);
    case 4: return std::get<bool>(value);
    default: throwAutomationError(member + ": an object is no cell value");
    }
}

// A sheet with what AutoFit has worked out about it.
struct OpenSheet {
    explicit OpenSheet(std::string scratchFolder) : cells(std::move(scratchFolder)) {}
    WorkbookSheet cells;
    ColumnFitter fitter;
};

// Spool failures (a full disk) are failures of the member that was called.
template <typename Action>
void naming(const char* member, Action action)
{
    // Only SpoolError is translated; other exceptions pass through unchanged. The action runs
    // before naming returns, so callers may capture locals by reference.
    try {
        action();
    } catch (const SpoolError& e) {
        throwAutomationError(std::string(member) + ": " + e.what());
    }
}

// A range is either every cell of the sheet or one cell.
struct Range {
    // Shared, so a range or font still held keeps its sheet alive after the application object is
    // gone.
    std::shared_ptr<OpenSheet> sheet;
    int row = 0;  // 0: the whole sheet
    int column = 0;
    // Cell rows count from 1, which leaves 0 free as the mark; Range{sheet} alone therefore means
    // the whole sheet.
    bool whole() const { return row == 0; }
};

// Name and Size can be set only on the font of the whole sheet, Bold only on that of a single
// cell; any other pairing is reported as an unknown member. Nothing can be read back.
class FontObject : public AutomationObject {
public:
    explicit FontObject(Range range) : range_(std::move(range)) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>&) override { unknownMember("Font", member); }

    void put(const std::string& member, const AutoValue& value) override
    {
        if (range_.whole() && sameName(member, "Name")) {
            const auto* name = std::get_if<std::string>(&value);
            // No conversion is tried: a value of another type is an error, not a text made from
            // it.
            if (!name)
                throwAutomationError("Font.Name: a text was expected");
            range_.sheet->cells.setFontName(*name);
        } else if (range_.whole() && sameName(member, "Size")) {
            range_.sheet->cells.setFontSize(numberOf(value, "Font.Size"));
        } else if (!range_.whole() && sameName(member, "Bold")) {
            const auto* bold = std::get_if<bool>(&value);
            if (!bold)
                throwAutomationError("Font.Bold: a boolean was expected");
            range_.sheet->cells.setBold(range_.row, range_.column, *bold);
        } else {
            unknownMember("Font", member);
        }
    }

private:
    Range range_;
};

// Font is available on both kinds of range and passes the range on, so FontObject knows what it
// applies to. Select and Value need a single cell.
class RangeObject : public AutomationObject {
public:
    explicit RangeObject(Range range) : range_(std::move(range)) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        if (sameName(member, "Font")) {
            expectArguments(arguments, 0, "Range.Font");
            return Object(std::make_shared<FontObject>(range_));
        }
        if (!range_.whole() && sameName(member, "Select")) {
            expectArguments(arguments, 0, "Range.Select");
            range_.sheet->cells.select(range_.row, range_.column);
            // Select is a method that arrives through get, so it has to return something; true
            // stands for done.
            return true;
        }
        unknownMember("Range", member);
    }

    void put(const std::string& member, const AutoValue& value) override
    {
        if (range_.whole() || !sameName(member, "Value"))
            unknownMember("Range", member);
        // Converted outside naming, as a wrong type is already reported under the member's name;
        // only the storing can raise a spool failure.
        const SheetValue cellValue = sheetValue(value, "Range.Value");
        naming("Range.Value", [&] { range_.sheet->cells.setValue(range_.row, range_.column, cellValue); });
    }

private:
    Range range_;
};

// Offers AutoFit alone. As a method call it comes through get, like Select and Workbooks.Add, and
// put accepts nothing.
class ColumnObject : public AutomationObject {
public:
    ColumnObject(std::shared_ptr<OpenSheet> sheet, int column) : sheet_(std::move(sheet)), column_(column) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        if (!sameName(member, "AutoFit"))
            unknownMember("Column", member);
        expectArguments(arguments, 0, "Column.AutoFit");
        naming("Column.AutoFit", [this] { sheet_->fitter.autoFit(sheet_->cells, column_); });
        return true;
    }

    void put(const std::string& member, const AutoValue&) override { unknownMember("Column", member); }

private:
    std::shared_ptr<OpenSheet> sheet_;
    int column_;
};

// Cells without arguments is the whole sheet, and with two it is the cell at that row and column;
// Columns takes one number. Each call makes a new handle on the same sheet.
class SheetObject : public AutomationObject {
public:
    explicit SheetObject(std::shared_ptr<OpenSheet> sheet) : sheet_(std::move(sheet)) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        if (sameName(member, "Cells")) {
            if (arguments.empty())
                return Object(std::make_shared<RangeObject>(Range{sheet_}));
            expectArguments(arguments, 2, "Worksheet.Cells");
            const int row = wholeNumber(arguments[0], "Worksheet.Cells");
            const int column = wholeNumber(arguments[1], "Worksheet.Cells");
            // This check also guards the meaning of row 0: without it Cells(0, 1) would become a
            // range over the whole sheet.
            if (row < 1 || row > WorkbookSheet::kMaxRows || column < 1 || column > WorkbookSheet::kMaxColumns)
                throwAutomationError("Worksheet.Cells: no such cell");
            return Object(std::make_shared<RangeObject>(Range{sheet_, row, column}));
        }
        if (sameName(member, "Columns")) {
            expectArguments(arguments, 1, "Worksheet.Columns");
            const int column = wholeNumber(arguments[0], "Worksheet.Columns");
            if (column < 1 || column > WorkbookSheet::kMaxColumns)
                throwAutomationError("Worksheet.Columns: no such column");
            return Object(std::make_shared<ColumnObject>(sheet_, column));
        }
        unknownMember("Worksheet", member);
    }

    void put(const std::string& member, const AutoValue&) override { unknownMember("Worksheet", member); }

private:
    std::shared_ptr<OpenSheet> sheet_;
};

// The application's state, shared by the objects handed out.
struct Application {
    std::shared_ptr<WorkbookViewer> viewer;
    std::string tempRoot;
    // Workbooks added since Visible was last set to true, in the order they were added.
    std::vector<std::shared_ptr<OpenSheet>> unshown;
    // The workbook added last; it stays active after it has been shown, and is null until the
    // first Add.
    std::shared_ptr<OpenSheet> active;
};

// Writes one workbook into a folder that only the user can read, since the grid's
// data are not everyone's.
std::string writeToPrivateFolder(WorkbookSheet& sheet, const std::string& tempRoot)
{
    // mkdtemp overwrites the six X's in place, so the string must be writable; afterwards it holds
    // the real name. The folder is created with access for its owner only.
    std::string folder = tempRoot + "/ensayos-XXXXXX";
    if (!mkdtemp(folder.data()))
        throwAutomationError("Application.Visible: cannot create a folder under " + tempRoot + ": " +
                             std::strerror(errno));
    const std::string path = folder + "/Planilla.xlsx";
    // An empty string means success; any other is the reason, which is passed on under the member
    // that was set.
    const std::string failure = writeXlsxFile(sheet, path, folder);
    if (!failure.empty())
        throwAutomationError("Application.Visible: " + failure);
    // The folder stays in place, since the viewer opens the file from this path.
    return path;
}

// Add is the one member. It registers a new sheet with the shared application state, so
// ActiveSheet finds it and Visible later writes it.
class WorkbooksObject : public AutomationObject {
public:
    explicit WorkbooksObject(std::shared_ptr<Application> application) : application_(std::move(application)) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        if (!sameName(member, "Add"))
            unknownMember("Workbooks", member);
        expectArguments(arguments, 0, "Workbooks.Add");
        auto sheet = std::make_shared<OpenSheet>(application_->tempRoot);
        application_->unshown.push_back(sheet);
        application_->active = sheet;
        // Returns a handle on the very sheet that ActiveSheet gives, so a caller may use either.
        return Object(std::make_shared<SheetObject>(std::move(sheet)));
    }

    void put(const std::string& member, const AutoValue&) override { unknownMember("Workbooks", member); }

private:
    std::shared_ptr<Application> application_;
};

class ApplicationObject : public AutomationObject {
public:
    explicit ApplicationObject(std::shared_ptr<Application> application) : application_(std::move(application)) {}

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        // Checked before the name, since neither member takes arguments; a call with some fails
        // here whatever its name.
        expectArguments(arguments, 0, "Application." + member);
        if (sameName(member, "Workbooks"))
            return Object(std::make_shared<WorkbooksObject>(application_));
        if (sameName(member, "ActiveSheet")) {
            // Reading ActiveSheet before Workbooks.Add is an error rather than an empty object.
            if (!application_->active)
                throwAutomationError("Application.ActiveSheet: no workbook is open");
            return Object(std::make_shared<SheetObject>(application_->active));
        }
        unknownMember("Application", member);
    }

    void put(const std::string& member, const AutoValue& value) override
    {
        if (!sameName(member, "Visible"))
            unknownMember("Application", member);
        const auto* visible = std::get_if<bool>(&value);
        if (!visible)
            throwAutomationError("Application.Visible: a boolean was expected");
        // Setting false changes nothing: the unshown workbooks wait for a later true.
        if (!*visible)
            return;
        // Each workbook is written and shown once; the objects still held keep it alive.
        std::vector<std::shared_ptr<OpenSheet>> sheets = std::move(application_->unshown);
        // Emptied before anything is written, so setting Visible again opens nothing until another
        // workbook is added, even if a write below throws.
        application_->unshown.clear();
        for (const auto& sheet : sheets)
            application_->viewer->open(writeToPrivateFolder(sheet->cells, application_->tempRoot));
    }

private:
    std::shared_ptr<Application> application_;
};

// Each create starts a separate application with its own workbooks, while the viewer is shared
// among them.
class WorkbookConnector : public AutomationConnector {
public:
    WorkbookConnector(std::shared_ptr<WorkbookViewer> viewer, std::string tempRoot)
        : viewer_(std::move(viewer)), tempRoot_(std::move(tempRoot))
    {
    }

    AutomationCreation create(const std::string& className) override
    {
        // The class name must match exactly, unlike member names. A null or unavailable viewer
        // gives the same failure code as a foreign class, so the caller learns at once that no
        // spreadsheet can be had, before any cell is copied.
        if (className != kSpreadsheetClass || !viewer_ || !viewer_->available())
            return {nullptr, kClassStringFailure};
        auto application = std::make_shared<Application>();
        application->viewer = viewer_;
        // An empty root is resolved at each create, not when the connector is made.
        application->tempRoot = tempRoot_.empty() ? QDir::tempPath().toStdString() : tempRoot_;
        return {std::make_shared<ApplicationObject>(std::move(application)), 0};
    }

private:
    std::shared_ptr<WorkbookViewer> viewer_;
    std::string tempRoot_;
};

} // namespace

std::shared_ptr<AutomationConnector> makeWorkbookAutomation(std::shared_ptr<WorkbookViewer> viewer,
                                                            std::string tempRoot)
{
    // A null viewer is accepted here and shows up as a failed create.
    return std::make_shared<WorkbookConnector>(std::move(viewer), std::move(tempRoot));
}
