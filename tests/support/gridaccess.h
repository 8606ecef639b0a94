#pragma once

#include "common/fieldvalue.h"
#include "core/table/rowstore.h"
#include "ui/grid/gridensayos.h"

#include <optional>
#include <span>

class QTableView;

// What the tests do to the grid that the program itself does otherwise: rows one at a
// time, a cell read back as a value, a row selected by number, the table widget inside.

// One row of 16 values, shown at once, as a search's block of one row.
void addItem(GridEnsayos& grid, std::span<const FieldValue> values);
// Rows 1 to `count`, each of the values `rowOf(n)` gives, packed together as a search
// packs them: many rows one at a time would each take a block of their own.
template <typename RowOf>
void addItems(GridEnsayos& grid, int count, RowOf rowOf)
{
    RowStore rows;
    for (int n = 1; n <= count; ++n)
        rows.append(rowOf(n));
    grid.addRows(std::move(rows));
}

// The value a cell gives back, rows and columns from 1: a number for a numeric column,
// the text for the others, no value for an empty cell; none for a place outside the grid.
std::optional<FieldValue> cellOf(const GridEnsayos& grid, int row, int column);
FieldValue cellValue(const Cell& cell);

// Selects row `row` (from 1) and scrolls it into view, as a click would.
void selectRow(GridEnsayos& grid, int row);

QTableView* gridView(const GridEnsayos& grid);
