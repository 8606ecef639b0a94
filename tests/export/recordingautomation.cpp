#include "tests/export/recordingautomation.h"

#include <chrono>
#include <thread>

#include <QCursor>
#include <QGuiApplication>

#include <charconv>
#include <sstream>

namespace {

using Object = std::shared_ptr<AutomationObject>;

// The first alternative of a cell gives an empty text, which setValues takes as "clear this cell".
// Any other is turned into an AutomationValue and described, so 1.5 becomes "d1.5".
std::string cellText(const ValueTable::Cell& cell)
{
    return cell.index() == 0 ? std::string()
                             : describeValue(std::visit([](const auto& v) { return AutomationValue(v); }, cell));
}

// Strict about the type: a double fails even when its value is whole.
int whole(const AutomationValue& value)
{
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return *n;
    throwAutomationError("index is not a 32-bit integer");
}

// The arguments 1 and "x" give (i1,s"x"). Without arguments there are no parentheses either, so a
// plain property reads as "Application.Workbooks".
std::string argumentList(const std::vector<AutomationValue>& arguments)
{
    std::string text;
    for (const AutomationValue& argument : arguments)
        text += (text.empty() ? "" : ",") + describeValue(argument);
    return arguments.empty() ? std::string() : "(" + text + ")";
}

// "A6:P1005" to its first row and column and its last row and column.
struct Area {
    // Rows and columns count from 1 and both ends belong to the area. A top of 0 marks what isn't
    // a block of cells: the whole sheet, or a column.
    int top = 0, left = 0, bottom = 0, right = 0;
};

// Gives (row, column). The letters are read in base 26 with A as 1: "P1005" is row 1005, column
// 16, and "AB3" is column 1 * 26 + 2 = 28. Only capitals count as letters, and std::stoi throws
// when no number follows them.
std::pair<int, int> cellOf(const std::string& name)
{
    int column = 0;
    std::size_t i = 0;
    for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i)
        column = column * 26 + (name[i] - 'A' + 1);
    return {std::stoi(name.substr(i)), column};
}

Area areaOf(const std::string& address)
{
    const auto colon = address.find(':');
    const auto [top, left] = cellOf(address.substr(0, colon));
    // Without a colon the address is one cell, which is then both corners.
    const auto [bottom, right] = colon == std::string::npos ? std::pair{top, left} : cellOf(address.substr(colon + 1));
    return {top, left, bottom, right};
}

// One class stands for every kind of object; kind_ decides which members it knows, and anything
// else throws, so a call the tests don't foresee shows up as an error. name_ is the label used in
// the log and grows with the path, as in "Cells(1,2).Font".
class RecordingObject : public AutomationObject {
public:
    enum class Kind { Application, Workbooks, Workbook, Sheet, Range, Font, Column };

    RecordingObject(RecordingAutomation& owner, Kind kind, std::string name, Area area = {})
        : owner_(owner),
          kind_(kind),
          name_(std::move(name)),
          area_(area)
    {}

    ~RecordingObject() override
    {
        // The line is written when the last shared_ptr goes, so the log shows where the caller let
        // go of the object in relation to its other calls.
        if (kind_ == Kind::Application || kind_ == Kind::Sheet)
            owner_.record("release " + name_);
    }

    // Serves property reads and method calls alike: Add, Close, Quit, AutoFit and Select arrive
    // here too and, except for Add, return an empty value.
    AutomationValue get(const std::string& member, const std::vector<AutomationValue>& arguments) override
    {
        owner_.record(name_ + "." + member + argumentList(arguments));
        failIfAsked(member);
        if (kind_ == Kind::Application && member == "Workbooks" && arguments.empty())
            return make(Kind::Workbooks, "Workbooks");
        if (kind_ == Kind::Workbooks && member == "Add" && arguments.empty())
            return make(Kind::Workbook, "Workbook");
        if (kind_ == Kind::Application && member == "ActiveSheet")
            return make(Kind::Sheet, "Sheet");
        // The zero area stands for the whole sheet; put() tells by it the sheet's font from the
        // font of some cells.
        if (kind_ == Kind::Sheet && member == "Cells" && arguments.empty())
            return make(Kind::Range, "Cells", {0, 0, 0, 0});
        if (kind_ == Kind::Sheet && member == "Cells" && arguments.size() == 2) {
            const int row = whole(arguments[0]);
            const int column = whole(arguments[1]);
            return make(Kind::Range, "Cells(" + std::to_string(row) + "," + std::to_string(column) + ")",
                        {row, column, row, column});
        }
        if (kind_ == Kind::Sheet && member == "Range" && arguments.size() == 1) {
            const std::string address = std::get<std::string>(arguments[0]);
            return make(Kind::Range, "Range(" + address + ")", areaOf(address));
        }
        if (kind_ == Kind::Sheet && member == "Columns" && arguments.size() == 1) {
            const int column = whole(arguments[0]);
            return make(Kind::Column, "Columns(" + std::to_string(column) + ")", {0, column, 0, column});
        }
        // The font takes over the range's area, because put() needs it to know which cells to
        // mark.
        if (kind_ == Kind::Range && member == "Font" && arguments.empty())
            return make(Kind::Font, name_ + ".Font", area_);
        if (kind_ == Kind::Column && member == "AutoFit" && arguments.empty()) {
            // Only the column number is noted, in the order of the calls; no width is computed.
            owner_.sheet.fitted.push_back(area_.left);
            return {};
        }
        if (kind_ == Kind::Workbook && member == "Close" && arguments.size() == 1)
            return {};
        if (kind_ == Kind::Application && member == "Quit" && arguments.empty())
            return {};
        if (kind_ == Kind::Range && member == "Select" && arguments.empty()) {
            owner_.sheet.selected = {area_.top, area_.left};
            return {};
        }
        throwAutomationError(name_ + "." + member + ": unknown member");
    }

    void put(const std::string& member, const AutomationValue& value) override
    {
        owner_.record(name_ + "." + member + " := " + describeValue(value));
        failIfAsked(member);
        RecordingAutomation::Sheet& sheet = owner_.sheet;
        if (kind_ == Kind::Application && member == "Visible") {
            sheet.visible = std::get<bool>(value);
        } else if (kind_ == Kind::Font && area_.top == 0 && member == "Name") {
            sheet.fontName = std::get<std::string>(value);
        } else if (kind_ == Kind::Font && area_.top == 0 && member == "Size") {
            // Stored as described, type included: an integer 10 reads "i10" and a double 10 reads
            // "d10".
            sheet.fontSize = describeValue(value);
        } else if (kind_ == Kind::Font && area_.top > 0 && member == "Bold") {
            for (int r = area_.top; r <= area_.bottom; ++r)
                for (int c = area_.left; c <= area_.right; ++c)
                    if (std::get<bool>(value))
                        sheet.bold.insert({r, c});
        } else if (kind_ == Kind::Range && area_.top > 0 && member == "Value") {
            setValues(value);
        } else if (kind_ == Kind::Range && area_.top > 0 && member == "NumberFormat") {
            // Kept cell by cell, since setValues looks up the format of each single cell.
            for (int r = area_.top; r <= area_.bottom; ++r)
                for (int c = area_.left; c <= area_.right; ++c)
                    sheet.numberFormats[{r, c}] = std::get<std::string>(value);
        } else {
            throwAutomationError(name_ + "." + member + ": unknown member");
        }
    }

private:
    Object make(Kind kind, std::string name, Area area = {})
    {
        return std::make_shared<RecordingObject>(owner_, kind, std::move(name), area);
    }

    void failIfAsked(const std::string& member)
    {
        // Compares the member name alone, so the failure hits any kind of object on which that
        // member is used.
        if (!owner_.failingMember.empty() && member == owner_.failingMember)
            throwAutomationError(member + ": DISP_E_EXCEPTION");
    }

    void setValues(const AutomationValue& value)
    {
        auto& values = owner_.sheet.values;
        const auto set = [&](int row, int column, const std::string& text) {
            // The format counts as it is when the value arrives. "0012" put into a cell without
            // "@" is noted here, and a format set afterwards doesn't take it out again.
            const auto format = owner_.sheet.numberFormats.find({row, column});
            if (text.rfind("s\"", 0) == 0 && (format == owner_.sheet.numberFormats.end() || format->second != "@"))
                owner_.sheet.textsReadAsTyped.insert({row, column});
            if (text.empty())
                values.erase({row, column});
            else
                values[{row, column}] = text;
        };
        if (const auto* table = std::get_if<std::shared_ptr<const ValueTable>>(&value)) {
            // Holds up the calling thread, as a slow application would.
            std::this_thread::sleep_for(std::chrono::milliseconds(owner_.blockMilliseconds));
            const ValueTable& t = **table;
            // Both ends count, hence the + 1: A6:P1005 takes a table of 1005 - 6 + 1 = 1000 rows
            // and 16 columns.
            if (t.rows != area_.bottom - area_.top + 1 || t.columns != area_.right - area_.left + 1)
                throwAutomationError(name_ + ".Value: the table does not fit the range");
            // The table lies row by row in one vector. With 16 columns and a range starting at A6,
            // r = 2 and c = 3 read element 35 and fill row 8, column 4.
            for (int r = 0; r < t.rows; ++r)
                for (int c = 0; c < t.columns; ++c)
                    set(area_.top + r, area_.left + c, cellText(t.cells[static_cast<std::size_t>(r * t.columns + c)]));
            return;
        }
        // An empty text given to a single cell clears it.
        const std::string text = describeValue(value);
        set(area_.top, area_.left, text == "s\"\"" ? std::string() : text);
    }

    RecordingAutomation& owner_;
    Kind kind_;
    std::string name_;
    Area area_;
};

class RecordingApartment : public AutomationApartment {
public:
    explicit RecordingApartment(RecordingAutomation& owner) : owner_(owner)
    {
        owner_.apartment.thread = std::this_thread::get_id();
    }
    ~RecordingApartment() override { owner_.apartment.leftAfter = owner_.calls.size(); }
    void pump() override {}

private:
    RecordingAutomation& owner_;
};

}  // namespace

Outcome<std::unique_ptr<AutomationApartment>, std::uint32_t> RecordingAutomation::enterApartment()
{
    return std::unique_ptr<AutomationApartment>(std::make_unique<RecordingApartment>(*this));
}

// The attempt is logged before the failure code is looked at, so a test can see that it was made.
Outcome<std::shared_ptr<AutomationObject>, std::uint32_t> RecordingAutomation::create(const std::string& className)
{
    record("create " + className);
    if (failure_ != 0)
        return Outcome<std::shared_ptr<AutomationObject>, std::uint32_t>::failure(failure_);
    return std::shared_ptr<AutomationObject>(
        std::make_shared<RecordingObject>(*this, RecordingObject::Kind::Application, "Application"));
}

void RecordingAutomation::record(std::string call)
{
    if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor)
        callsUnderBusyCursor.push_back(call);
    calls.push_back(std::move(call));
    callThreads.push_back(std::this_thread::get_id());
}

// The prefix keeps types apart that would otherwise look alike: i12, d12 and s"12". The case
// numbers follow the order of the alternatives in AutomationValue, so a change there must be made
// here as well.
std::string describeValue(const AutomationValue& value)
{
    std::ostringstream out;
    switch (value.index()) {
    case 0:
        out << "empty";
        break;
    case 1:
        out << "s\"" << std::get<std::string>(value) << '"';
        break;
    case 2:
        out << 'i' << std::get<std::int32_t>(value);
        break;
    case 3: {
        // The shortest text that reads back as the same double.
        char digits[32];
        // to_chars writes no terminating null, so the text is taken by its length.
        const auto end = std::to_chars(digits, digits + sizeof digits, std::get<double>(value)).ptr;
        out << 'd' << std::string_view(digits, static_cast<std::size_t>(end - digits));
        break;
    }
    case 4:
        out << (std::get<bool>(value) ? "true" : "false");
        break;
    case 5:
        out << "object";
        break;
    case 6: {
        const ValueTable& t = *std::get<std::shared_ptr<const ValueTable>>(value);
        // Only the size is written, as in "table 1000x16"; the contents can be read in
        // sheet.values.
        out << "table " << t.rows << 'x' << t.columns;
        break;
    }
    }
    return out.str();
}
