#include "common/numbertext.h"

#include <charconv>
#include <cstdint>

std::optional<unsigned> readDigits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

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
    if (end == i && digits <= kExactDigits) {
        value = static_cast<double>(units) / kPowersOfTen[decimals];
    } else if (std::from_chars(text.data() + start, text.data() + end, value).ec != std::errc()) {
        return {};
    }
    return {negative ? -value : value, end};
}
