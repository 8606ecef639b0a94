#pragma once

#include "common/fieldvalue.h"
#include "core/table/cellpicture.h"
#include "core/table/gridcolumns.h"
#include "core/table/rowblock.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The cells of every grid row, packed: each row is its 16 cells laid end to end in
// large blocks, plus one pointer per row. A cell is one small number for its text's
// length and its kind, the text, and for asterisks the number they stand for; the
// number behind a picture is read back from the text. A million rows cost their text
// bytes and about 24 bytes each, with no allocation per row or cell.
class RowStore {
public:
    // `cells` must hold one cell per grid column.
    void append(std::span<const Cell> cells);
    // The same from one value per grid column, each shown by its column's picture;
    // anything but 16 values is a ProgramError.
    void append(std::span<const FieldValue> values);
    // Moves every row of `rows` to the end of this store, without copying a byte.
    void append(RowStore&& rows);
    // Moves out the rows of every block but the one being filled, so that what is
    // handed on holds no half-empty block; an empty store while that block fills.
    RowStore takeFullBlocks();
    void clear();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Row and column from 0; the texts live until the store is cleared.
    Cell cell(int row, int column) const;
    void readRow(int row, std::span<Cell, kGridColumnCount> cells) const;

private:
    std::vector<RowBlock> blocks_;
    std::size_t lastBlockSize_ = 0;  // 0: no block is being filled
    std::size_t lastBlockUsed_ = 0;
    std::size_t lastBlockFirstRow_ = 0;
    std::vector<const char*> rows_;
    void store();

    std::string row_;   // the row being packed, reused
    std::string text_;  // the cell being laid out, reused
};
