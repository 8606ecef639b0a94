#include "core/sheet/defaultspreadsheet.h"

#include "core/sheet/comautomation_windows.h"
#include "core/sheet/exceltarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet() { return std::make_shared<ExcelOpener>(makeComAutomation()); }
