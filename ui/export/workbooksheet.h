#pragma once

#include "cellspool.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using SheetValue = std::variant<std::monostate, std::string, std::int32_t, double, bool>;

// The cells of one worksheet as the workbook backend keeps them until the file is
// written. An export writes a few heading rows and then as many rows as the grid has,
// row by row from left to right: cells that come in that order below the heading rows
// go to a spool file as they come, so memory does not grow with the rows. Every other
// cell, and every format, stays in memory and wins over what the spool holds for it.
class WorkbookSheet {
public:
    enum class Kind : std::uint8_t { Empty, Text, Integer, Number, Logical };

    // A cell as a Cursor shows it; the text lasts until the cursor moves on.
    struct CellView {
        int row = 0;
        int column = 0;
        Kind kind = Kind::Empty;
        bool bold = false;
        std::string_view text;
        std::int32_t integer = 0;
        double number = 0;
        bool logical = false;
    };

    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    // Titles and headings are written and formatted in any order; they are few.
    static constexpr int kHeadRows = 5;

private:
    struct Cell {
        union {
            double number_ = 0;
            std::int32_t integer_;
            bool logical_;
            std::uint32_t textStart_;
        };
        std::uint32_t textLength_ = 0;
        Kind kind_ = Kind::Empty;
        bool bold_ = false;
        // Only the format is kept here: the value is whatever the spool holds for the cell.
        bool valueSpooled_ = false;
    };

public:
    // The spool goes to scratchFolder, the system's temporary folder when empty.
    explicit WorkbookSheet(std::string scratchFolder = {});

    // Rows and columns from 1; the caller keeps them within the sheet. Throws SpoolError.
    void setValue(int row, int column, const SheetValue& value);
    void setBold(int row, int column, bool bold);
    void select(int row, int column);
    void setColumnWidth(int column, double width);

    void setFontName(std::string name);
    void setFontSize(double size);
    const std::string& fontName() const { return fontName_; }
    double fontSize() const { return fontSize_; }

    // Changes whenever a value, a format or the font changes.
    std::uint64_t version() const { return version_; }
    // Widths in character units by column from 1; 0 keeps the default width.
    const std::vector<double>& columnWidths() const { return widths_; }
    int selectedRow() const { return selectedRow_; }
    int selectedColumn() const { return selectedColumn_; }

    // Goes through the cells that hold a value or are bold, row by row from left to right.
    class Cursor {
    public:
        // Throws SpoolError, as next() does.
        explicit Cursor(WorkbookSheet& sheet);
        bool next(CellView& cell);

    private:
        const WorkbookSheet& sheet_;
        std::map<std::uint64_t, Cell>::const_iterator kept_;
        std::optional<CellSpool::Reader> reader_;
        CellSpool::Record record_;
        bool recordHeld_ = false;
    };

private:
    bool kept(std::uint64_t key) const;
    bool pastSpool(std::uint64_t key) const { return !spool_ || spool_->empty() || key > spool_->lastKey(); }
    void spoolValue(std::uint64_t key, const SheetValue& value);

    std::map<std::uint64_t, Cell> cells_;
    std::string texts_;
    std::string scratchFolder_;
    std::unique_ptr<CellSpool> spool_;
    std::vector<double> widths_;
    std::string fontName_ = "Calibri";
    double fontSize_ = 11;
    int selectedRow_ = 1;
    int selectedColumn_ = 1;
    std::uint64_t version_ = 0;
};
