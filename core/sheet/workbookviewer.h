#pragma once

#include "common/outcome.h"
#include "core/sheet/sheettarget.h"

#include <QString>

#include <memory>
#include <string>

// Shows a written workbook to the user.
class WorkbookViewer {
public:
    virtual ~WorkbookViewer() = default;
    // Asked before a workbook is made: without a viewer there is no spreadsheet.
    virtual bool available() const = 0;
    // Hands the file over, or says why it could not (NotOpened).
    virtual Outcome<void, SheetFailure> open(const QString& path) = 0;
};

// Runs a command without a shell, the workbook's path as its last argument; or fails
// when the command names no program (NoProgramNamed) or one that is not there
// (ProgramMissing).
Outcome<std::shared_ptr<WorkbookViewer>, SheetFailure> makeCommandViewer(const std::string& command);
// The desktop's default application for .xlsx files.
std::shared_ptr<WorkbookViewer> makeDesktopViewer();

// Starts a program that outlives us, with nothing of ours but the standard input,
// output and error: no connection to the server, no other open file. The failure is the
// system's reason, empty when it gives none.
Outcome<void, std::string> startDetached(const QString& program, const QStringList& arguments);
