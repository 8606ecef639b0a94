/*
 * Pairs the opener that writes workbook files with the desktop's own viewer.
 */
#include "export/defaultspreadsheet.h"

#include "export/workbookviewer.h"
#include "export/xlsxtarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet()
{
    return std::make_shared<XlsxOpener>(documentsPlace(), makeDesktopViewer());
}
