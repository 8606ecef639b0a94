#pragma once

#include "common/outcome.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The sheet's layout, rows numbered from 1: the title cell A1 (empty, in bold), the header
// row, then the data rows, as many as the sheet has left below the rows above them.
inline constexpr int kTitleRow = 1;
inline constexpr int kHeaderRow = 4;
inline constexpr int kFirstDataRow = 6;
inline constexpr int kSheetRows = 1048576;
inline constexpr int kMostDataRows = kSheetRows - (kFirstDataRow - 1);

// One cell value as the export hands it to a target.
struct SheetValue {
    enum class Kind : std::uint8_t { Empty, WholeNumber, Number, Text };
    Kind kind = Kind::Empty;
    std::int32_t whole = 0;
    double number = 0;
    std::string_view text;  // UTF-8 that a workbook can hold; valid during the call
};

// What a new workbook starts with: its font everywhere, and how many columns the export
// writes from column A.
struct WorkbookStart {
    std::string fontName;
    double fontSize = 0;
    int columns = 0;
};

// Where the export copies the grid. The export calls each step once, in this order,
// with every data row in between; a step that fails says why in Spanish, and the
// export goes no further. A target that does not stay on its thread is destroyed on
// the thread that copied into it.
class SheetTarget {
public:
    virtual ~SheetTarget() = default;

    virtual Outcome<void> startWorkbook(const WorkbookStart& start) = 0;
    // Row kHeaderRow from column A, in bold.
    virtual Outcome<void> writeHeaderRow(std::span<const std::string> texts) = 0;
    // The next data row, from row kFirstDataRow on, from column A.
    virtual Outcome<void> writeDataRow(std::span<const SheetValue> values) = 0;
    // Every column fitted to what it holds; A1 does not count, it is written after.
    virtual Outcome<void> fitColumns() = 0;
    // A1 (row kTitleRow) holds the empty title in bold and is the active cell.
    virtual Outcome<void> finishTitleCell() = 0;
    // Stores the workbook where the user will get it.
    virtual Outcome<void> save() = 0;
    // Hands the workbook to the user.
    virtual Outcome<void> show() = 0;

    // A cancelled copy: whatever the target made for it goes, nothing is shown.
    virtual void abandon() {}
    // The copy runs on the thread that opened the target (an automation server's
    // apartment); otherwise it may run on a thread of its own.
    virtual bool staysOnItsThread() const { return false; }
};

// Starts a spreadsheet to copy into.
class TargetOpener {
public:
    virtual ~TargetOpener() = default;
    // A target, or what goes between the brackets of the not-available message.
    virtual Outcome<std::unique_ptr<SheetTarget>> open() = 0;
};
