#pragma once

#include "common/date.h"
#include "common/fieldvalue.h"

#include <cstddef>
#include <string>
#include <string_view>

// "dd/mm/yyyy", zero-filled, whatever the locale; the empty date keeps the slashes
// and puts a blank in place of every digit.
std::string DateToText(Date date);

// "YYYYMMDD", zero-filled; the empty date gives eight blanks.
std::string DateToDigits(Date date);

// Drops trailing spaces (spaces only), then leading spaces, tabs, CRs and LFs.
std::string TrimBlanks(std::string_view text);
// The same part of `text` in place, for a secret that no copy may hold.
std::string_view trimmedView(std::string_view text);

// True for a text of nothing but blanks, the number 0, the empty date, false and none.
bool IsBlankValue(const FieldValue& value);

// Byte-wise and locale-free: the names compared are ASCII, and the program's locale
// must not change which one a name finds.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

// Characters of UTF-8 text, counted by the bytes that start one.
std::size_t utf8Length(std::string_view text);
// The bytes of the first `characters` characters (all of them when there are fewer).
std::size_t utf8PrefixLength(std::string_view text, std::size_t characters);

// A name as the program's messages set it apart: «name».
std::string quoted(std::string_view name);

// A library's message as part of a sentence of ours: without the full stops and blanks
// at its end.
std::string withoutFullStop(std::string text);

// A count as the program's messages write it: "." between every three digits, as the
// grid's own pictures group them ("1.048.571"), whatever the locale.
std::string groupedCount(long long n);
