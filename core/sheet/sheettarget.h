#pragma once

#include "common/outcome.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The sheet's layout, rows numbered from 1: the title cell A1 (empty, in bold), the header
// row, then the data rows, as many as the sheet has left below the rows above them.
inline constexpr int kTitleRow = 1;
inline constexpr int kHeaderRow = 4;
inline constexpr int kFirstDataRow = 6;
inline constexpr int kSheetRows = 1048576;
inline constexpr int kMostDataRows = kSheetRows - (kFirstDataRow - 1);

// What stands at a name that a workbook may not take: anything but a file.
enum class Standing { SymbolicLink, Link, Folder, Device, Pipe, Socket };

// Why a workbook could not be begun, written or handed over, as the facts the user is
// told (core/messages.h puts them in words): what failed, the file or folder it was
// about, and the system's or a library's own reason.
struct SheetFailure {
    enum class Kind {
        NoSpreadsheet,      // nothing opens workbooks: `reason` names the automation failure
        NoDocumentsFolder,  // the system names no documents folder
        FolderNotMade,      // the folder `path` could not be made
        NotReplaceable,     // what stands at `path` is `standing`
        FolderNotWritable,  // nothing could be written in the folder `path`
        ScratchNotMade,     // no scratch folder could be made in `path`
        FileNotCreated,     // the writer could not create `path`
        SheetNotAdded,      // the writer could not add the sheet
        WriterFailed,       // the writer's own `reason`
        ScratchNotWritten,  // the rows' scratch file in the folder `path` could not be written
        NotSavedAs,         // the complete workbook could not take the name `path`: `standing` or `reason`
        Displaced,          // another file took the place of the workbook being written for `path`
        NamesTaken,         // every name the workbook could take is taken, the last `path`
        NotOpened,          // `program` could not open the workbook, which stays at `path`
        NoProgramNamed,     // SpreadsheetCommand, the setting, names no program
        ProgramMissing,     // the `program` that SpreadsheetCommand names is not there
    };
    Kind kind;
    std::string path;    // in the system's own form (backslashes on Windows)
    std::string reason;  // the system's or a library's words; empty where the kind says all
    std::optional<Standing> standing;
    std::string program;
};

// One cell value as the export hands it to a target.
struct SheetValue {
    enum class Kind : std::uint8_t { Empty, WholeNumber, Number, Text };
    Kind kind = Kind::Empty;
    std::int32_t whole = 0;
    double number = 0;
    std::string_view text;  // UTF-8 that a workbook can hold; valid during the call
};

// What a new workbook starts with: its font everywhere, and the columns the export writes
// from column A, each marked when its cells hold texts. The cells of such a column, the
// header row and any other cell given a text are formatted as text ("@") before their
// values arrive, so that a spreadsheet keeps "0012", "1-2", "01/02/2026" or "=A1" as
// those texts instead of reading them as if typed.
struct WorkbookStart {
    std::string fontName;
    double fontSize = 0;
    std::vector<bool> textColumns;

    int columns() const { return static_cast<int>(textColumns.size()); }
};

// Where the export copies the grid. The export opens the target, calls each step once,
// in this order, with every data row in between, and destroys it, all on one thread (an
// automation server's objects belong to the thread that made them); a step that fails
// says why, and the export goes no further.
class SheetTarget {
public:
    virtual ~SheetTarget() = default;

    virtual Outcome<void, SheetFailure> startWorkbook(const WorkbookStart& start) = 0;
    // Row kHeaderRow from column A, in bold.
    virtual Outcome<void, SheetFailure> writeHeaderRow(std::span<const std::string> texts) = 0;
    // The next data row, from row kFirstDataRow on, from column A.
    virtual Outcome<void, SheetFailure> writeDataRow(std::span<const SheetValue> values) = 0;
    // Every column fitted to what it holds; A1 does not count, it is written after.
    virtual Outcome<void, SheetFailure> fitColumns() = 0;
    // A1 (row kTitleRow) holds the empty title in bold and is the active cell.
    virtual Outcome<void, SheetFailure> finishTitleCell() = 0;
    // Completes the workbook.
    virtual Outcome<void, SheetFailure> save() = 0;
    // Puts the complete workbook where the user gets it, and hands it over.
    virtual Outcome<void, SheetFailure> show() = 0;

    // The cancel, from whichever thread cancels, also while a step runs on the copy's:
    // what the target can take away at once goes, for the program's end does not wait
    // for a long last step.
    virtual void interrupt() {}
    // A cancelled copy, on the copy's thread once its steps are over: whatever the target
    // made for it goes, and nothing is shown; what is left goes when it is destroyed.
    virtual void abandon() {}
};

// Starts a spreadsheet to copy into.
class TargetOpener {
public:
    virtual ~TargetOpener() = default;
    // A target, or why there is none.
    virtual Outcome<std::unique_ptr<SheetTarget>, SheetFailure> open() = 0;
};
