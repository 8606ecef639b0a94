#include "core/table/rowstore.h"

#include "common/programerror.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A cell's header: its text length and its form, seven bits to a byte, low bits first.
enum class Form : unsigned { Empty, Text, Number, KeptNumber };
constexpr unsigned kFormBits = 2;

Form formOf(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Number:
        return cell.overflows() ? Form::KeptNumber : Form::Number;
    case Cell::Kind::Text:
        return Form::Text;
    case Cell::Kind::Empty:
        break;
    }
    return Form::Empty;
}

void appendCell(std::string& out, const Cell& cell)
{
    const Form form = formOf(cell);
    std::size_t n = cell.text.size() << kFormBits | static_cast<std::size_t>(form);
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
    out += cell.text;
    if (form == Form::KeptNumber)
        out.append(reinterpret_cast<const char*>(&cell.number), sizeof cell.number);
}

// Reads the cell at p and returns where the next one starts.
const char* readCell(const char* p, Cell& cell)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= std::size_t(byte & 0x7F) << shift;
        if (byte < 0x80)
            break;
    }
    const auto form = static_cast<Form>(n & ((1u << kFormBits) - 1));
    cell.text = std::string_view(p, n >> kFormBits);
    p += cell.text.size();
    cell.number = 0;
    switch (form) {
    case Form::Empty:
        cell.kind = Cell::Kind::Empty;
        break;
    case Form::Text:
        cell.kind = Cell::Kind::Text;
        break;
    case Form::Number:
        cell.kind = Cell::Kind::Number;
        cell.number = pictureNumber(cell.text);
        break;
    case Form::KeptNumber:
        cell.kind = Cell::Kind::Number;
        std::memcpy(&cell.number, p, sizeof cell.number);
        p += sizeof cell.number;
        break;
    }
    return p;
}

}  // namespace

void RowStore::append(std::span<const Cell> cells)
{
    row_.clear();
    for (const Cell& cell : cells)
        appendCell(row_, cell);
    store();
}

void RowStore::append(std::span<const FieldValue> values)
{
    // A row is the grid's 16 columns; anything else is a fault of the program's own.
    if (values.size() != static_cast<std::size_t>(kGridColumnCount))
        throw ProgramError("Grid", "Grid.AddItem: Item size mismatch. Program Terminated.");
    row_.clear();
    for (std::size_t c = 0; c < values.size(); ++c)
        appendCell(row_, showCell(static_cast<GridColumn>(c + 1), values[c], text_));
    store();
}

// Puts the packed row in the last block, or in a new one where it does not fit.
void RowStore::store()
{
    if (lastBlockSize_ - lastBlockUsed_ < row_.size()) {
        lastBlockSize_ = (row_.size() + kRowBlockSize - 1) / kRowBlockSize * kRowBlockSize;
        lastBlockSize_ = std::max(lastBlockSize_, kRowBlockSize);
        blocks_.push_back(newRowBlock(lastBlockSize_));
        lastBlockUsed_ = 0;
        lastBlockFirstRow_ = rows_.size();
    }
    char* at = blocks_.back().get() + lastBlockUsed_;
    std::memcpy(at, row_.data(), row_.size());
    lastBlockUsed_ += row_.size();
    rows_.push_back(at);
}

void RowStore::append(RowStore&& rows)
{
    if (rows.rows_.empty())
        return;
    // The moved blocks keep their addresses, and with them every row pointer. Rows
    // appended later start a block of their own: the last one taken is not ours to fill.
    blocks_.insert(blocks_.end(), std::make_move_iterator(rows.blocks_.begin()),
                   std::make_move_iterator(rows.blocks_.end()));
    lastBlockSize_ = lastBlockUsed_ = 0;
    rows_.insert(rows_.end(), rows.rows_.begin(), rows.rows_.end());
    rows.clear();
}

RowStore RowStore::takeFullBlocks()
{
    RowStore full;
    const std::size_t filling = lastBlockSize_ > 0 ? 1 : 0;
    if (blocks_.size() <= filling)
        return full;
    const auto firstKeptBlock = blocks_.end() - static_cast<std::ptrdiff_t>(filling);
    full.blocks_.assign(std::make_move_iterator(blocks_.begin()), std::make_move_iterator(firstKeptBlock));
    blocks_.erase(blocks_.begin(), firstKeptBlock);
    const auto firstKeptRow = rows_.begin() + static_cast<std::ptrdiff_t>(filling ? lastBlockFirstRow_ : rows_.size());
    full.rows_.assign(rows_.begin(), firstKeptRow);
    rows_.erase(rows_.begin(), firstKeptRow);
    lastBlockFirstRow_ = 0;
    return full;
}

void RowStore::clear()
{
    blocks_.clear();
    lastBlockSize_ = lastBlockUsed_ = lastBlockFirstRow_ = 0;
    rows_.clear();
    rows_.shrink_to_fit();
}

Cell RowStore::cell(int row, int column) const
{
    Cell cell;
    const char* p = rows_[static_cast<std::size_t>(row)];
    for (int c = 0; c <= column; ++c)
        p = readCell(p, cell);
    return cell;
}

void RowStore::readRow(int row, std::span<Cell, kGridColumnCount> cells) const
{
    const char* p = rows_[static_cast<std::size_t>(row)];
    for (Cell& cell : cells)
        p = readCell(p, cell);
}
