#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using SheetValue = std::variant<std::monostate, std::string, std::int32_t, double, bool>;

// The cells of one worksheet as the workbook backend keeps them until the file is
// written. An export can hold as many cells as the grid, so each cell takes 16 bytes
// and every text lives in one shared buffer.
class WorkbookSheet {
public:
    enum class Kind : std::uint8_t { Empty, Text, Integer, Number, Logical };

    class Cell {
    public:
        Kind kind() const { return kind_; }
        bool bold() const { return bold_; }
        std::int32_t integer() const { return integer_; }
        double number() const { return number_; }
        bool logical() const { return logical_; }

    private:
        friend class WorkbookSheet;
        union {
            double number_ = 0;
            std::int32_t integer_;
            bool logical_;
            std::uint32_t textStart_;
        };
        std::uint32_t textLength_ = 0;
        Kind kind_ = Kind::Empty;
        bool bold_ = false;
    };

    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // Rows and columns from 1; the caller keeps them within the sheet.
    void setValue(int row, int column, const SheetValue& value);
    void setBold(int row, int column, bool bold);
    void select(int row, int column);
    void setColumnWidth(int column, double width);

    void setFontName(std::string name) { fontName_ = std::move(name); }
    void setFontSize(double size) { fontSize_ = size; }
    const std::string& fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The cells of a row from column 1, as far as the last one ever touched.
    const std::vector<Cell>& row(int row) const { return rows_.at(static_cast<std::size_t>(row - 1)); }
    std::string_view text(const Cell& cell) const;
    // Widths in character units by column from 1; 0 keeps the default width.
    const std::vector<double>& columnWidths() const { return widths_; }
    int selectedRow() const { return selectedRow_; }
    int selectedColumn() const { return selectedColumn_; }

private:
    Cell& at(int row, int column);

    std::vector<std::vector<Cell>> rows_;
    std::string texts_;
    std::vector<double> widths_;
    std::string fontName_ = "Calibri";
    double fontSize_ = 11;
    int selectedRow_ = 1;
    int selectedColumn_ = 1;
};
