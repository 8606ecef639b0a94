/*
 * Makes a new ExcelOpener over COM automation at each call.
 */
#include "defaultspreadsheet.h"

#include "comautomation_windows.h"
#include "exceltarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet() { return std::make_shared<ExcelOpener>(makeComAutomation()); }
