#include "core/sheet/defaultspreadsheet.h"

#include "core/sheet/workbookviewer.h"
#include "core/sheet/xlsxtarget.h"

std::shared_ptr<TargetOpener> defaultSpreadsheet()
{
    return std::make_shared<XlsxOpener>(documentsPlace(), makeDesktopViewer());
}
