#pragma once

#include "fieldvalue.h"
#include "gridcolumns.h"

#include <cstdint>
#include <string>
#include <string_view>

// What stands behind a cell's text, kept with it so that the value can be given back.
enum class CellSource : std::uint8_t {
    Picture,   // the column's picture of the value (in a character column, the text itself)
    Text,      // in a numeric column, a text that no number's picture gives
    Overflow,  // asterisks: the number did not fit its picture and is kept beside them
};

// What a cell shows, and how its value comes back.
struct ShownCell {
    std::string text;  // trailing blanks removed
    CellSource source = CellSource::Picture;
    double kept = 0;  // the number behind an Overflow
};

// Lays the value out by the column's picture at the end of `cell.text`.
void appendShownCell(ShownCell& cell, GridColumn column, const FieldValue& value);
ShownCell showCell(GridColumn column, const FieldValue& value);

// A cell's value as the grid gives it back.
struct CellValue {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    std::string_view text;  // lives as long as what it was read from

    friend bool operator==(const CellValue&, const CellValue&) = default;
};

// A character column gives its text. A numeric column gives the number that its picture
// shows, rounded as shown; the number kept beside asterisks; a text that no picture
// gives as that text; and nothing for an empty cell (a NULL is no measured zero).
CellValue readBack(GridColumn column, std::string_view text, CellSource source, double kept = 0);

// The same as a FieldValue: none for an empty cell.
FieldValue asFieldValue(const CellValue& value);
