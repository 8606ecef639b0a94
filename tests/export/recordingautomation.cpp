#include "recordingautomation.h"

#include <QCursor>
#include <QGuiApplication>

#include <sstream>

namespace {

using Object = std::shared_ptr<AutomationObject>;

int whole(const AutoValue& value)
{
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return *n;
    throwAutomationError("index is not a 32-bit integer");
}

std::string argumentList(const std::vector<AutoValue>& arguments)
{
    std::string text;
    for (const AutoValue& argument : arguments)
        text += (text.empty() ? "" : ",") + describeValue(argument);
    return arguments.empty() ? std::string() : "(" + text + ")";
}

// One object of the application: its kind says which members it has. A cell range
// carries its row and column, 0 for the whole sheet.
class RecordingObject : public AutomationObject {
public:
    enum class Kind { Application, Workbooks, Workbook, Sheet, Range, Font, Column };

    RecordingObject(RecordingAutomation& owner, Kind kind, std::string name, int row = 0, int column = 0)
        : owner_(owner), kind_(kind), name_(std::move(name)), row_(row), column_(column)
    {
    }

    ~RecordingObject() override
    {
        if (kind_ == Kind::Application || kind_ == Kind::Sheet)
            owner_.record("release " + name_);
    }

    AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments) override
    {
        owner_.record(name_ + "." + member + argumentList(arguments));
        if (kind_ == Kind::Application && member == "Workbooks" && arguments.empty())
            return make(Kind::Workbooks, "Workbooks");
        if (kind_ == Kind::Workbooks && member == "Add" && arguments.empty()) {
            owner_.sheet.workbookAdded = true;
            return make(Kind::Workbook, "Workbook");
        }
        if (kind_ == Kind::Application && member == "ActiveSheet" && owner_.sheet.workbookAdded)
            return make(Kind::Sheet, "Sheet");
        if (kind_ == Kind::Sheet && member == "Cells" && arguments.empty())
            return make(Kind::Range, "Cells");
        if (kind_ == Kind::Sheet && member == "Cells" && arguments.size() == 2) {
            const int row = whole(arguments[0]);
            const int column = whole(arguments[1]);
            return make(Kind::Range, "Cells(" + std::to_string(row) + "," + std::to_string(column) + ")", row, column);
        }
        if (kind_ == Kind::Sheet && member == "Columns" && arguments.size() == 1)
            return make(Kind::Column, "Columns(" + std::to_string(whole(arguments[0])) + ")", 0, whole(arguments[0]));
        if (kind_ == Kind::Range && member == "Font" && arguments.empty())
            return make(Kind::Font, name_ + ".Font", row_, column_);
        if (kind_ == Kind::Range && row_ != 0 && member == "Select" && arguments.empty()) {
            owner_.sheet.selected = {row_, column_};
            return true;
        }
        if (kind_ == Kind::Column && member == "AutoFit" && arguments.empty()) {
            owner_.sheet.fitted.push_back(column_);
            return true;
        }
        throwAutomationError(name_ + "." + member + ": unknown member");
    }

    void put(const std::string& member, const AutoValue& value) override
    {
        owner_.record(name_ + "." + member + " := " + describeValue(value));
        RecordingAutomation::Sheet& sheet = owner_.sheet;
        if (kind_ == Kind::Application && member == "Visible")
            sheet.visible = std::get<bool>(value);
        else if (kind_ == Kind::Range && row_ != 0 && member == "Value")
            sheet.values[{row_, column_}] = value;
        else if (kind_ == Kind::Font && row_ == 0 && member == "Name")
            sheet.fontName = std::get<std::string>(value);
        else if (kind_ == Kind::Font && row_ == 0 && member == "Size")
            sheet.fontSize = value;
        else if (kind_ == Kind::Font && row_ != 0 && member == "Bold" && std::get<bool>(value))
            sheet.bold.insert({row_, column_});
        else
            throwAutomationError(name_ + "." + member + ": unknown member");
    }

private:
    Object make(Kind kind, std::string name, int row = 0, int column = 0)
    {
        return std::make_shared<RecordingObject>(owner_, kind, std::move(name), row, column);
    }

    RecordingAutomation& owner_;
    Kind kind_;
    std::string name_;
    int row_;
    int column_;
};

} // namespace

AutomationCreation RecordingAutomation::create(const std::string& className)
{
    record("create " + className);
    if (failure_ != 0)
        return {nullptr, failure_};
    return {std::make_shared<RecordingObject>(*this, RecordingObject::Kind::Application, "Application"), 0};
}

void RecordingAutomation::record(std::string call)
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor)
        callsUnderWaitCursor.push_back(call);
    calls.push_back(std::move(call));
}

std::string describeValue(const AutoValue& value)
{
    std::ostringstream text;
    switch (value.index()) {
    case 1: text << "s\"" << std::get<std::string>(value) << '"'; break;
    case 2: text << 'i' << std::get<std::int32_t>(value); break;
    case 3: text.precision(17); text << 'd' << std::get<double>(value); break;
    case 4: text << (std::get<bool>(value) ? "true" : "false"); break;
    case 5: text << "object"; break;
    default: text << "empty"; break;
    }
    return text.str();
}
