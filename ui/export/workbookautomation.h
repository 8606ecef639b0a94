#pragma once

#include "automation.h"

#include <memory>
#include <string>

// Shows a written workbook to the user.
class WorkbookViewer {
public:
    virtual ~WorkbookViewer() = default;
    // Asked when the application object is created: without a viewer there is no spreadsheet.
    virtual bool available() const = 0;
    // Throws ProgramError when the file cannot be handed over.
    virtual void open(const std::string& path) = 0;
};

// Runs a command without a shell, the workbook's path as its last argument.
std::shared_ptr<WorkbookViewer> makeCommandViewer(const std::string& command);
// The desktop's default application for .xlsx files.
std::shared_ptr<WorkbookViewer> makeDesktopViewer();

// A workbook with the members of "Excel.Application" that the export uses. Its data
// rows wait in an unlinked scratch file under tempRoot, the system's temporary folder
// when empty; Visible := true writes each new workbook into a fresh folder of its own
// (readable by the user only) under tempRoot and hands it to the viewer. Creation fails with CO_E_CLASSSTRING for any other class name or when
// the viewer is not available.
std::shared_ptr<AutomationConnector> makeWorkbookAutomation(std::shared_ptr<WorkbookViewer> viewer,
                                                            std::string tempRoot = {});
