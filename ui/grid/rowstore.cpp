#include "rowstore.h"

#include "cellpicture.h"
#include "gridcolumns.h"

#include <algorithm>
#include <cstring>

namespace {

void appendLength(std::string& out, std::size_t n)
{
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
}

std::size_t readLength(const char*& p)
{
    std::size_t n = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        n |= std::size_t(byte & 0x7F) << shift;
        if (byte < 0x80)
            return n;
        shift += 7;
    }
}

} // namespace

void RowStore::append(std::span<const FieldValue> values)
{
    row_.clear();
    for (int c = 0; c < kGridColumnCount; ++c) {
        // The text goes straight after a one-byte length, which nearly every cell needs;
        // a longer one makes room for its length afterwards.
        const std::size_t lengthAt = row_.size();
        row_ += '\0';
        appendCellText(row_, static_cast<GridColumn>(c + 1), values[c]);
        const std::size_t length = row_.size() - lengthAt - 1;
        if (length < 0x80) {
            row_[lengthAt] = static_cast<char>(length);
        } else {
            lengthBytes_.clear();
            appendLength(lengthBytes_, length);
            row_.replace(lengthAt, 1, lengthBytes_);
        }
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

std::string_view RowStore::cell(int row, int column) const
{
    const char* p = rows_[row];
    for (int c = 0;; ++c) {
        const std::size_t n = readLength(p);
        if (c == column)
            return {p, n};
        p += n;
    }
}

std::size_t RowStore::bytesHeld() const
{
    return blockBytes_ + rows_.capacity() * sizeof(const char*);
}
