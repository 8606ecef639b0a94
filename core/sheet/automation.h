#pragma once

#include "common/outcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class AutomationObject;

// A rectangle of cell values for one Range.Value assignment, row by row.
struct ValueTable {
    using Cell = std::variant<std::monostate, std::int32_t, double, std::string>;
    int rows = 0;
    int columns = 0;
    std::vector<Cell> cells;  // rows * columns
};

// A value crossing the automation boundary. Texts are UTF-8.
using AutomationValue = std::variant<std::monostate, std::string, std::int32_t, double, bool,
                                     std::shared_ptr<AutomationObject>, std::shared_ptr<const ValueTable>>;

// An object of a spreadsheet application reached by late binding: each member is looked
// up by its name when it is used. A call that the object cannot carry out, or a member it
// does not know, throws ProgramError of the subsystem "WINOLE" naming the member and
// the failure code's name.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // A method call or a property read.
    virtual AutomationValue get(const std::string& member, const std::vector<AutomationValue>& arguments = {}) = 0;
    // A property assignment.
    virtual void put(const std::string& member, const AutomationValue& value) = 0;
};

// The single-threaded apartment an automation server's objects live in, entered by one
// thread and left by it when the guard goes: that thread alone creates the objects, makes
// every call on them and lets the last of them go before it leaves. What comes for the
// apartment meanwhile (the system's messages, a server's calls back) waits in the thread's
// queue until pump() handles it, between two calls.
class AutomationApartment {
public:
    virtual ~AutomationApartment() = default;
    virtual void pump() = 0;
};

// Starts an automation server by its class name ("Excel.Application"): the application
// object, or the failure code (an HRESULT) that says why there is none. The calling
// thread enters the apartment first, and creates there.
class AutomationConnector {
public:
    virtual ~AutomationConnector() = default;
    virtual Outcome<std::unique_ptr<AutomationApartment>, std::uint32_t> enterApartment() = 0;
    virtual Outcome<std::shared_ptr<AutomationObject>, std::uint32_t> create(const std::string& className) = 0;
};

// The object that a member gave, or the automation error that names the member.
std::shared_ptr<AutomationObject> objectOf(const AutomationValue& value, const std::string& member);

[[noreturn]] void throwAutomationError(const std::string& description);
