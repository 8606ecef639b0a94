#pragma once

#include "fieldvalue.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The cell texts of every grid row, packed: each row is its 16 texts, each preceded by
// its length, laid end to end in large blocks, plus one pointer per row. A million rows
// cost their text bytes and about 24 bytes each, with no allocation per row or cell.
class RowStore {
public:
    // `values` must hold one value per grid column.
    void append(std::span<const FieldValue> values);
    void clear();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Row and column from 0.
    std::string_view cell(int row, int column) const;

    std::size_t bytesHeld() const;

private:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockBytes_ = 0;
    std::size_t lastBlockSize_ = 0;
    std::size_t lastBlockUsed_ = 0;
    std::vector<const char*> rows_;
    std::string row_;   // the row being packed, reused
    std::string lengthBytes_;  // a long cell's length, reused
};
