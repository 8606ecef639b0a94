#pragma once

#include <cstddef>
#include <string_view>

// The decimal number that a text starts with: an optional "+" or "-", digits with at
// most one ".", and an optional exponent ("e" or "E", an optional sign, digits).
// Locale-free: a Spanish locale writes the decimal point as a comma, the server and the
// grid's own texts never do.
struct DecimalReading {
    double value = 0;
    std::size_t length = 0;  // how much of the text the number takes; 0: none, value 0
};
DecimalReading readDecimal(std::string_view text);
