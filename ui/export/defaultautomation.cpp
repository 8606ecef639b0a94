/*
 * Picks the automation for an export: a non-empty command wins on every platform, otherwise COM on
 * Windows and the desktop viewer elsewhere.
 */
#include "automation.h"
#include "workbookautomation.h"

#ifdef _WIN32
#include "comautomation.h"
#endif

std::shared_ptr<AutomationConnector> makeDefaultAutomation(const std::string& spreadsheetCommand)
{
    if (!spreadsheetCommand.empty())
        return makeWorkbookAutomation(makeCommandViewer(spreadsheetCommand));
#ifdef _WIN32
    return makeComAutomation();
#else
    return makeWorkbookAutomation(makeDesktopViewer());
#endif
}
