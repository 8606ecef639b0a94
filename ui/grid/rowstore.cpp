#include "rowstore.h"

#include <algorithm>
#include <cstring>

namespace {

// A cell's header: its text length and its source, seven bits to a byte, low bits first.
constexpr unsigned kSourceBits = 2;

void appendHeader(std::string& out, std::size_t textLength, CellSource source)
{
    std::size_t n = textLength << kSourceBits | static_cast<std::size_t>(source);
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
}

// Reads the cell at p and returns where the next one starts.
const char* readCell(const char* p, StoredCell& cell)
{
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= std::size_t(byte & 0x7F) << shift;
        if (byte < 0x80)
            break;
    }
    cell.source = static_cast<CellSource>(n & ((1u << kSourceBits) - 1));
    cell.text = std::string_view(p, n >> kSourceBits);
    p += cell.text.size();
    cell.kept = 0;
    if (cell.source == CellSource::Overflow) {
        std::memcpy(&cell.kept, p, sizeof cell.kept);
        p += sizeof cell.kept;
    }
    return p;
}

}  // namespace

void RowStore::append(std::span<const FieldValue> values)
{
    row_.clear();
    for (int c = 0; c < kGridColumnCount; ++c) {
        shown_.text.clear();
        appendShownCell(shown_, static_cast<GridColumn>(c + 1), values[static_cast<std::size_t>(c)]);
        appendHeader(row_, shown_.text.size(), shown_.source);
        row_ += shown_.text;
        if (shown_.source == CellSource::Overflow)
            row_.append(reinterpret_cast<const char*>(&shown_.kept), sizeof shown_.kept);
    }
    if (blocks_.empty() || lastBlockSize_ - lastBlockUsed_ < row_.size()) {
        lastBlockSize_ = std::max(kBlockSize, row_.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(lastBlockSize_));
        blockBytes_ += lastBlockSize_;
        lastBlockUsed_ = 0;
    }
    char* at = blocks_.back().get() + lastBlockUsed_;
    std::memcpy(at, row_.data(), row_.size());
    lastBlockUsed_ += row_.size();
    rows_.push_back(at);
}

void RowStore::clear()
{
    blocks_.clear();
    blockBytes_ = lastBlockSize_ = lastBlockUsed_ = 0;
    rows_.clear();
    rows_.shrink_to_fit();
}

StoredCell RowStore::cell(int row, int column) const
{
    StoredCell cell;
    const char* p = rows_[static_cast<std::size_t>(row)];
    for (int c = 0; c <= column; ++c)
        p = readCell(p, cell);
    return cell;
}

void RowStore::readRow(int row, std::span<StoredCell, kGridColumnCount> cells) const
{
    const char* p = rows_[static_cast<std::size_t>(row)];
    for (StoredCell& cell : cells)
        p = readCell(p, cell);
}

std::size_t RowStore::bytesHeld() const { return blockBytes_ + rows_.capacity() * sizeof(const char*); }
