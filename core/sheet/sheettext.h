#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The characters a spreadsheet cell holds, counted in UTF-16 units as Excel counts them.
inline constexpr std::size_t kMostCellCharacters = 32767;

// The text as a workbook can hold it: invalid UTF-8 replaced by U+FFFD, characters that
// XML forbids (NUL and the other control characters but tab, line feed and carriage
// return; U+FFFE and U+FFFF) dropped, and cut to kMostCellCharacters. Returns the text
// itself when it needs none of that, else `buffer` filled with the result.
std::string_view workbookText(std::string_view text, std::string& buffer);
