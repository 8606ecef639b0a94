#pragma once

#include "programerror.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class AutomationObject;

// A value crossing the automation boundary. Texts are UTF-8.
using AutoValue = std::variant<std::monostate, std::string, std::int32_t, double, bool,
                               std::shared_ptr<AutomationObject>>;

// An object reached by late binding: each member is looked up by its name when it is
// used. A call that the object cannot carry out, or a member it does not know, throws
// ProgramError of the subsystem "WINOLE" naming the member.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // A method call or a property read.
    virtual AutoValue get(const std::string& member, const std::vector<AutoValue>& arguments = {}) = 0;
    // A property assignment.
    virtual void put(const std::string& member, const AutoValue& value) = 0;
};

// Either the application object or the failure code (HRESULT) that says why there is none.
struct AutomationCreation {
    std::shared_ptr<AutomationObject> object;
    std::uint32_t failure = 0;
};

// Starts automation servers by class name ("Excel.Application").
class AutomationConnector {
public:
    virtual ~AutomationConnector() = default;
    virtual AutomationCreation create(const std::string& className) = 0;
};

inline constexpr const char* kSpreadsheetClass = "Excel.Application";

[[noreturn]] inline void throwAutomationError(const std::string& description)
{
    throw ProgramError("WINOLE", description);
}

// The object that a member gave, or the automation error that names the member.
inline std::shared_ptr<AutomationObject> objectOf(const AutoValue& value, const std::string& member)
{
    if (const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value); object && *object)
        return *object;
    throwAutomationError(member + ": the member gave no object");
}

// The workbook backend, which hands the written file to spreadsheetCommand (the
// desktop's default application when empty); on Windows without a command, Excel itself.
std::shared_ptr<AutomationConnector> makeDefaultAutomation(const std::string& spreadsheetCommand);
