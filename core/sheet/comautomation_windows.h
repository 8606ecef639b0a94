#pragma once

#include "core/sheet/automation.h"

// Automation servers through COM late binding (IDispatch).
std::shared_ptr<AutomationConnector> makeComAutomation();
