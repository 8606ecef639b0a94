#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whole numbers up to kExactDigits digits, and these powers of ten, are exact in a double.
inline constexpr std::size_t kExactDigits = 15;
inline constexpr std::array<double, kExactDigits + 1> kPowersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A text of decimal digits only, as a number; none for anything else, the empty text among them.
std::optional<unsigned> readDigits(std::string_view text);

// The decimal number that a text starts with: an optional "+" or "-", digits with at
// most one ".", and an optional exponent ("e" or "E", an optional sign, digits). One
// beyond what a double holds ("1e400") is no number.
// Locale-free: a Spanish locale writes the decimal point as a comma, the server and the
// grid's own texts never do.
struct DecimalReading {
    double value = 0;
    std::size_t length = 0;  // how much of the text the number takes; 0: none, value 0
};
DecimalReading readDecimal(std::string_view text);
