#pragma once

#include "date.h"
#include "fieldvalue.h"

#include <string>
#include <string_view>

// "dd/mm/yyyy", zero-filled, whatever the locale; the empty date keeps the slashes
// and puts a blank in place of every digit.
std::string DateToText(Date date);

// "YYYYMMDD", zero-filled; the empty date gives eight blanks.
std::string DateToDigits(Date date);

// Drops trailing spaces (spaces only), then leading spaces, tabs, CRs and LFs.
std::string TrimBlanks(std::string_view text);

// True for a text of nothing but blanks, the number 0, the empty date, false and none.
bool IsBlankValue(const FieldValue& value);
