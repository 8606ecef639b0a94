#pragma once

#include "common/fieldvalue.h"
#include "core/table/gridcolumns.h"

#include <cstdint>
#include <string>
#include <string_view>

// One cell of the grid: the text it shows and the value it gives back. The text of a
// number is its picture; the number is that picture read back (rounded as shown), or,
// behind asterisks, the number that did not fit. A character column's value is its text.
struct Cell {
    enum class Kind : std::uint8_t { Empty, Text, Number };
    std::string_view text;  // trailing blanks removed; lives as long as what it was read from
    Kind kind = Kind::Empty;
    double number = 0;

    // Asterisks in place of a number: the number is kept beside them, as no text gives it back.
    bool overflows() const { return kind == Kind::Number && !text.empty() && text.front() == '*'; }
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Field to cell: the value laid out by the column's picture into `text`, which the
// cell's text views. A numeric column gives a number; a text that no number's picture
// gives stays a text; no value is an empty cell.
Cell showCell(GridColumn column, const FieldValue& value, std::string& text);

// Text back to value: the number that a picture of the column shows; its digits, ","
// before the decimals, "-" for a negative.
double pictureNumber(std::string_view text);
