#include "numbertext.h"

#include <charconv>
#include <cstdint>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whole numbers up to this many digits, and their powers of ten, are exact in a double.
constexpr std::size_t kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

DecimalReading readDecimal(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::uint64_t units = 0;
    std::size_t digits = 0;
    std::size_t decimals = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits)
        units = units * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++decimals)
            units = units * 10 + static_cast<std::uint64_t>(text[i] - '0');
        digits += decimals;
    }
    if (digits == 0)
        return {};

    std::size_t end = i;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            end = e;
        }
    }

    double value = 0;
    // The server's decimals mostly have few digits: as a whole number over a power of
    // ten, both exact in a double, one division gives the correctly rounded value that
    // from_chars would, at a fraction of its cost.
    if (end == i && digits <= kExactDigits)
        value = static_cast<double>(units) / kPowersOfTen[decimals];
    else
        std::from_chars(text.data() + start, text.data() + end, value);
    return {negative ? -value : value, end};
}
