/*
 * Joins the Excel opener to COM automation, with the default block size.
 */
#include "export/defaultspreadsheet.h"

#include "export/comautomation_windows.h"
#include "export/exceltarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet() { return std::make_shared<ExcelOpener>(makeComAutomation()); }
