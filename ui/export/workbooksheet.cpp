#include "workbooksheet.h"

#include "automation.h"

WorkbookSheet::Cell& WorkbookSheet::at(int row, int column)
{
    const auto r = static_cast<std::size_t>(row - 1);
    const auto c = static_cast<std::size_t>(column - 1);
    if (rows_.size() <= r)
        rows_.resize(r + 1);
    std::vector<Cell>& cells = rows_[r];
    if (cells.size() <= c)
        cells.resize(c + 1);
    return cells[c];
}

void WorkbookSheet::setValue(int row, int column, const SheetValue& value)
{
    Cell& cell = at(row, column);
    cell.textLength_ = 0;
    switch (value.index()) {
    case 1: {
        const std::string& text = std::get<std::string>(value);
        if (text.empty()) {
            cell.kind_ = Kind::Empty;
            break;
        }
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
    at(row, column).bold_ = bold;
}

void WorkbookSheet::select(int row, int column)
{
    selectedRow_ = row;
    selectedColumn_ = column;
}

void WorkbookSheet::setColumnWidth(int column, double width)
{
    const auto c = static_cast<std::size_t>(column - 1);
    if (widths_.size() <= c)
        widths_.resize(c + 1, 0.0);
    widths_[c] = width;
}

std::string_view WorkbookSheet::text(const Cell& cell) const
{
    if (cell.kind_ != Kind::Text)
        return {};
    return std::string_view(texts_).substr(cell.textStart_, cell.textLength_);
}
