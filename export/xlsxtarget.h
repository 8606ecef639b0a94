#pragma once

#include "export/sheettarget.h"
#include "export/workbookviewer.h"

#include <QString>

#include <memory>

// A workbook file written with libxlsxwriter as the rows come, in its constant-memory
// mode, into a fresh folder of its own, then handed to the viewer.
class XlsxOpener : public TargetOpener {
public:
    // The folder goes under tempRoot; the system's temporary folder when empty.
    explicit XlsxOpener(std::shared_ptr<WorkbookViewer> viewer, QString tempRoot = {});
    // Fails with "CO_E_CLASSSTRING" when there is no viewer, as when no spreadsheet
    // application is there, and with the cause when no folder can be made.
    Outcome<std::unique_ptr<SheetTarget>> open() override;

private:
    std::shared_ptr<WorkbookViewer> viewer_;
    QString tempRoot_;
};

// The name of the file in its folder.
inline constexpr const char* kWorkbookFileName = "Planilla.xlsx";

// A text as a workbook stores it: a literal "_xHHHH_" would be read back as the
// character it names, so its underscore is escaped as "_x005F_"; what the escapes push
// past a cell's limit is cut. `buffer` holds the result when the text needs it.
std::string_view xlsxLiteral(std::string_view text, std::string& buffer);
