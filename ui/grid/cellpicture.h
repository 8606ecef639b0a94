#pragma once

#include "fieldvalue.h"
#include "gridcolumns.h"

#include <string>
#include <string_view>

// The display format of a grid column: either a number template such as "999,999.999"
// (the "@E" form: "," groups, "." is the decimal point, both shown the European way)
// or a run of "X" that keeps that many characters of a text.
struct CellPicture {
    enum class Type { Numeric, Character };
    Type type;
    std::string_view mask;
};

CellPicture pictureOf(GridColumn column);

// The number laid over the template, before trailing blanks go: always as long as the
// template, asterisks when the number does not fit. The template is made of "9" places
// with single "," group marks between them, then at most one "." and "9" places.
std::string formatNumber(double value, std::string_view mask);

// The text a value shows in the column, trailing blanks removed.
std::string cellText(GridColumn column, const FieldValue& value);
void appendCellText(std::string& out, GridColumn column, const FieldValue& value);

// The value rebuilt from a cell text. Numeric columns give a number, except for a text
// that no number could have produced (asterisks of an overflow, or a non-numeric value
// that was handed in): that comes back as the text itself, so nobody reads a made-up 0.
FieldValue cellValue(GridColumn column, std::string_view text);
