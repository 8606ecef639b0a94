/*
 * Makes a new XlsxOpener over the desktop viewer at each call.
 */
#include "defaultspreadsheet.h"

#include "workbookviewer.h"
#include "xlsxtarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet() { return std::make_shared<XlsxOpener>(makeDesktopViewer()); }
