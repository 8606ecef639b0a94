#pragma once

#include "automation.h"

// Excel itself, through COM late binding (IDispatch).
std::shared_ptr<AutomationConnector> makeComAutomation();
