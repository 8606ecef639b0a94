/*
 * Splits the cells of a sheet between memory and a spool file, and merges them again for reading.
 * setValue appends to the spool when a cell lies below the heading rows, past the last spooled key
 * and not yet in cells_; other values, and the bold flags, go to the map. Cursor::next walks both
 * sources by rising key, and the map's entry decides where both know the cell. The key from keyOf
 * holds this together: both sides are ordered by it, so one pass is enough.
 */
#include "workbooksheet.h"

#include "automation.h"

#include <QDir>

#include <cstring>

namespace {

constexpr int kColumnBits = 14;  // 16384 columns

// Rising in the order that cells are written, row by row from left to right.
std::uint64_t keyOf(int row, int column)
{
    // Row 6, column 3 gives 5 * 16384 + 2 = 81922. A column above 16384 would spill into the bits
    // of the row.
    return static_cast<std::uint64_t>(row - 1) << kColumnBits | static_cast<std::uint64_t>(column - 1);
}

bool isEmpty(const SheetValue& value)
{
    const auto* text = std::get_if<std::string>(&value);
    return value.index() == 0 || (text && text->empty());
}

void placeAt(WorkbookSheet::CellView& cell, std::uint64_t key)
{
    // Undoes keyOf: 81922 >> 14 is 5, so row 6; the low 14 bits are 2, so column 3.
    cell.row = static_cast<int>(key >> kColumnBits) + 1;
    cell.column = static_cast<int>(key & ((1U << kColumnBits) - 1)) + 1;
}

// Fills only the field that goes with the kind; the others keep what an earlier cell left there,
// so a reader has to go by kind first.
void readRecord(WorkbookSheet::CellView& cell, const CellSpool::Record& record)
{
    cell.kind = static_cast<WorkbookSheet::Kind>(record.tag);
    switch (cell.kind) {
    case WorkbookSheet::Kind::Text:
        cell.text = record.payload;
        break;
    case WorkbookSheet::Kind::Integer:
        std::memcpy(&cell.integer, record.payload.data(), sizeof cell.integer);
        break;
    case WorkbookSheet::Kind::Number:
        std::memcpy(&cell.number, record.payload.data(), sizeof cell.number);
        break;
    case WorkbookSheet::Kind::Logical:
        cell.logical = record.payload[0] != 0;
        break;
    case WorkbookSheet::Kind::Empty:
        break;
    }
}

} // namespace

WorkbookSheet::WorkbookSheet(std::string scratchFolder)
    : scratchFolder_(scratchFolder.empty() ? QDir::tempPath().toStdString() : std::move(scratchFolder))
{
}

bool WorkbookSheet::kept(std::uint64_t key) const
{
    // What is kept here usually lies before the spooled rows: the largest key settles it.
    return !cells_.empty() && cells_.rbegin()->first >= key && cells_.count(key);
}

void WorkbookSheet::spoolValue(std::uint64_t key, const SheetValue& value)
{
    // Created with the first spooled value, so a sheet that stays within its heading rows needs no
    // scratch file.
    if (!spool_)
        spool_ = std::make_unique<CellSpool>(scratchFolder_);
    // The cases follow the order of the types in SheetValue. Numbers go out as their bytes in
    // memory, which readRecord copies back at the same size.
    switch (value.index()) {
    case 1:
        spool_->append(key, static_cast<std::uint8_t>(Kind::Text), std::get<std::string>(value));
        break;
    case 2: {
        const std::int32_t n = std::get<std::int32_t>(value);
        spool_->append(key, static_cast<std::uint8_t>(Kind::Integer),
                       std::string_view(reinterpret_cast<const char*>(&n), sizeof n));
        break;
    }
    case 3: {
        const double d = std::get<double>(value);
        spool_->append(key, static_cast<std::uint8_t>(Kind::Number),
                       std::string_view(reinterpret_cast<const char*>(&d), sizeof d));
        break;
    }
    case 4: {
        const char b = std::get<bool>(value) ? 1 : 0;
        spool_->append(key, static_cast<std::uint8_t>(Kind::Logical), std::string_view(&b, 1));
        break;
    }
    default:
        break;
    }
}

void WorkbookSheet::setValue(int row, int column, const SheetValue& value)
{
    ++version_;
    const std::uint64_t key = keyOf(row, column);
    // With row 7, column 2 (key 98305) already spooled, a value for row 7, column 1 (98304) goes
    // to the map. A cell that setBold has put there stays there too, as its entry would hide a
    // spooled value.
    if (row > kHeadRows && pastSpool(key) && !kept(key)) {
        if (!isEmpty(value))
            spoolValue(key, value);
        return;
    }
    // Out of order: kept here, in front of whatever the spool holds for the cell.
    Cell& cell = cells_[key];
    // Without this, a cell made bold after it was spooled would go on showing the spool's older
    // value.
    cell.valueSpooled_ = false;
    cell.textLength_ = 0;
    switch (value.index()) {
    case 1: {
        const std::string& text = std::get<std::string>(value);
        if (text.empty()) {
            cell.kind_ = Kind::Empty;
            break;
        }
        // textStart_ and textLength_ have 32 bits. texts_ only grows: a replaced text keeps its
        // bytes and still counts here.
        if (texts_.size() + text.size() > UINT32_MAX)
            throwAutomationError("Value: the workbook has no room for more text");
        cell.kind_ = Kind::Text;
        cell.textStart_ = static_cast<std::uint32_t>(texts_.size());
        cell.textLength_ = static_cast<std::uint32_t>(text.size());
        texts_ += text;
        break;
    }
    case 2:
        cell.kind_ = Kind::Integer;
        cell.integer_ = std::get<std::int32_t>(value);
        break;
    case 3:
        cell.kind_ = Kind::Number;
        cell.number_ = std::get<double>(value);
        break;
    case 4:
        cell.kind_ = Kind::Logical;
        cell.logical_ = std::get<bool>(value);
        break;
    default:
        cell.kind_ = Kind::Empty;
        break;
    }
}

void WorkbookSheet::setBold(int row, int column, bool bold)
{
    ++version_;
    const std::uint64_t key = keyOf(row, column);
    if (!kept(key)) {
        Cell& cell = cells_[key];
        // True when the spool has already reached this key and may hold its value. A cell still
        // ahead starts as Empty, and a later setValue fills this same entry.
        cell.valueSpooled_ = row > kHeadRows && !pastSpool(key);
    }
    cells_[key].bold_ = bold;
}

void WorkbookSheet::select(int row, int column)
{
    selectedRow_ = row;
    selectedColumn_ = column;
}

void WorkbookSheet::setColumnWidth(int column, double width)
{
    const auto c = static_cast<std::size_t>(column - 1);
    // Columns skipped on the way get 0, the default width: setting column 4 first makes four
    // entries, three of them 0.
    if (widths_.size() <= c)
        widths_.resize(c + 1, 0.0);
    widths_[c] = width;
}

void WorkbookSheet::setFontName(std::string name)
{
    ++version_;
    fontName_ = std::move(name);
}

void WorkbookSheet::setFontSize(double size)
{
    ++version_;
    fontSize_ = size;
}

WorkbookSheet::Cursor::Cursor(WorkbookSheet& sheet) : sheet_(sheet), kept_(sheet.cells_.begin())
{
    if (sheet.spool_)
        reader_.emplace(*sheet.spool_);
}

bool WorkbookSheet::Cursor::next(CellView& cell)
{
    for (;;) {
        // One record is read ahead and held until its key is the smallest one left.
        if (!recordHeld_ && reader_) {
            recordHeld_ = reader_->next(record_);
            if (!recordHeld_)
                reader_.reset();
        }
        const bool anyKept = kept_ != sheet_.cells_.end();
        if (!anyKept && !recordHeld_)
            return false;
        cell.bold = false;
        // The spool's record comes first, with no format to add. record_ is not overwritten before
        // the next call, so the text taken from it stays readable.
        if (recordHeld_ && (!anyKept || record_.key < kept_->first)) {
            recordHeld_ = false;
            readRecord(cell, record_);
            placeAt(cell, record_.key);
            return true;
        }
        const std::uint64_t key = kept_->first;
        const Cell& kept = kept_->second;
        ++kept_;
        // Both sources have this cell: the record is used up here, else it would come out a second
        // time.
        const bool spooledToo = recordHeld_ && record_.key == key;
        if (spooledToo)
            recordHeld_ = false;
        if (kept.valueSpooled_) {
            cell.kind = Kind::Empty;
            if (spooledToo)
                readRecord(cell, record_);
        } else {
            cell.kind = kept.kind_;
            switch (kept.kind_) {
            case Kind::Text:
                cell.text = std::string_view(sheet_.texts_).substr(kept.textStart_, kept.textLength_);
                break;
            case Kind::Integer:
                cell.integer = kept.integer_;
                break;
            case Kind::Number:
                cell.number = kept.number_;
                break;
            case Kind::Logical:
                cell.logical = kept.logical_;
                break;
            case Kind::Empty:
                break;
            }
        }
        cell.bold = kept.bold_;
        // A cell that was cleared, or whose bold was taken back while it had no value, is passed
        // over.
        if (cell.kind == Kind::Empty && !cell.bold)
            continue;
        placeAt(cell, key);
        return true;
    }
}
