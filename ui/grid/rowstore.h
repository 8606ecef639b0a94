#pragma once

#include "cellpicture.h"
#include "fieldvalue.h"
#include "gridcolumns.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One cell as the grid keeps it.
struct StoredCell {
    std::string_view text;
    CellSource source = CellSource::Picture;
    double kept = 0;  // the number behind an Overflow
};

// The cells of every grid row, packed: each row is its 16 cells laid end to end in
// large blocks, plus one pointer per row. A cell is its text's length and source in
// one small number, the text, and for asterisks the number they stand for. A million
// rows cost their text bytes and about 24 bytes each, with no allocation per row or cell.
class RowStore {
public:
    // `values` must hold one value per grid column.
    void append(std::span<const FieldValue> values);
    void clear();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Row and column from 0; the texts live until the store is cleared.
    StoredCell cell(int row, int column) const;
    void readRow(int row, std::span<StoredCell, kGridColumnCount> cells) const;

    std::size_t bytesHeld() const;

private:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockBytes_ = 0;
    std::size_t lastBlockSize_ = 0;
    std::size_t lastBlockUsed_ = 0;
    std::vector<const char*> rows_;
    std::string row_;  // the row being packed, reused
    ShownCell shown_;  // the cell being laid out, reused
};
