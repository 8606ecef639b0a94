#include "core/sheet/automation.h"

#include "common/programerror.h"

void throwAutomationError(const std::string& description) { throw ProgramError("WINOLE", description); }

std::shared_ptr<AutomationObject> objectOf(const AutomationValue& value, const std::string& member)
{
    if (const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value); object && *object)
        return *object;
    throwAutomationError(member + ": the member gave no object");
}
