#pragma once

#include "common/date.h"
#include "common/fieldvalue.h"

#include <string_view>

// The class of a column by its MySQL type code; it decides the kind of its values.
enum class TypeLetter : char {
    Logical = 'L',
    Number = 'N',
    Date = 'D',
    Character = 'C',  // filled with blanks to the column width when read
    Memo = 'M',
    Unknown = 'U',
};
TypeLetter typeLetterOf(int typeCode);

// A number as the server writes it: leading blanks, then a decimal number (exponent
// included); 0 when there is none.
double readNumber(std::string_view text);
// YYYY-MM-DD to a date; the empty date for anything that is no valid calendar date.
Date readDate(std::string_view text);
// The server's text of a field to its typed value. "C" texts come unfilled here.
FieldValue fieldValueOf(int typeCode, std::string_view raw);
// A "C" text as it is read: filled with blanks to the column's width in characters, or cut
// to it, whatever the bytes its characters take.
FieldValue filledText(std::string_view raw, unsigned long width);
// Whether a server could have written `raw` for a column of that class: a number is a
// whole decimal number, a date is YYYY-MM-DD; any text will do for the others. What is
// not reads as the class's empty value, and tells of a malformed reply.
bool isValueOf(TypeLetter letter, std::string_view raw);
