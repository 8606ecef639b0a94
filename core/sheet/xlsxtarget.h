#pragma once

#include "core/sheet/sheettarget.h"
#include "core/sheet/workbookfile.h"
#include "core/sheet/workbookviewer.h"

#include <QString>

#include <memory>

// A workbook file written with libxlsxwriter as the rows come, in its constant-memory
// mode: its rows wait in a scratch folder of its own, removed once the file is written;
// the file goes to its place complete or not at all, and is then handed to the viewer.
class XlsxOpener : public TargetOpener {
public:
    // Without a viewer the workbook is only written. The scratch folder goes under
    // `scratchRoot`; the system's temporary folder when empty.
    XlsxOpener(WorkbookPlace place, std::shared_ptr<WorkbookViewer> viewer, QString scratchRoot = {});
    // Fails as NoSpreadsheet (CO_E_CLASSSTRING) when the viewer cannot open a workbook, as
    // when no spreadsheet application is there, and with the cause when no file can be
    // written.
    Outcome<std::unique_ptr<SheetTarget>, SheetFailure> open() override;

private:
    WorkbookPlace place_;
    std::shared_ptr<WorkbookViewer> viewer_;
    QString scratchRoot_;
};

// A text as a workbook stores it: a literal "_xHHHH_" would be read back as the
// character it names, so its underscore is escaped as "_x005F_"; what the escapes push
// past a cell's limit is cut. `buffer` holds the result when the text needs it.
std::string_view xlsxLiteral(std::string_view text, std::string& buffer);
