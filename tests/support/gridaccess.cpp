#include "tests/support/gridaccess.h"

#include "core/table/rowstore.h"
#include "ui/grid/gridview.h"

#include <array>

void addItem(GridEnsayos& grid, std::span<const FieldValue> values)
{
    RowStore row;
    row.append(values);
    grid.addRows(std::move(row));
}

FieldValue cellValue(const Cell& cell)
{
    switch (cell.kind) {
    case Cell::Kind::Number:
        return FieldValue::number(cell.number);
    case Cell::Kind::Text:
        return FieldValue::text(std::string(cell.text));
    case Cell::Kind::Empty:
        // An empty cell leaves the switch and gives a FieldValue without a value, unlike cellOf's
        // nullopt for a place outside the grid.
        break;
    }
    return FieldValue();
}

std::optional<FieldValue> cellOf(const GridEnsayos& grid, int row, int column)
{
    if (row < 1 || row > grid.itemCount() || column < 1 || column > kGridColumnCount)
        return std::nullopt;
    return cellValue(grid.rows().cell(row - 1, column - 1));
}

void selectRow(GridEnsayos& grid, int row)
{
    // A row number outside the grid is ignored and the selection stays as it was.
    if (row >= 1 && row <= grid.itemCount())
        static_cast<GridView*>(gridView(grid))->selectAndShowRow(row - 1);
}

QTableView* gridView(const GridEnsayos& grid) { return grid.findChild<GridView*>(); }
