#include "dbsession.h"

#include <charconv>
#include <cstdint>

TypeLetter typeLetterOf(int typeCode)
{
    switch (typeCode) {
    case MYSQL_TYPE_TINY:
        return TypeLetter::Logical;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_NEWDECIMAL:
        return TypeLetter::Number;
    case MYSQL_TYPE_DATE:
        return TypeLetter::Date;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_DATETIME:
        return TypeLetter::Character;
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
        return TypeLetter::Memo;
    default:
        return TypeLetter::Unknown;
    }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, the whole text; -1 otherwise.
int readDigits(std::string_view text)
{
    int value = 0;
    if (text.empty())
        return -1;
    for (char c : text) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// std::from_chars rather than strtod: the result must not depend on the locale the
// program runs under (a Spanish one writes the decimal point as a comma).
double readNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars would also read "inf", "nan" and the like; only digits and a point may start a number.
    if (i == text.size() || !(isDigit(text[i]) || text[i] == '.'))
        return 0.0;
    // The server's decimals mostly have few digits: as a whole number over a power of
    // ten, both exact in a double, one division gives the correctly rounded value that
    // from_chars would, at a fraction of its cost.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t units = 0;
    std::size_t j = i;
    for (; j < text.size() && isDigit(text[j]); ++j)
        units = units * 10 + static_cast<std::uint64_t>(text[j] - '0');
    std::size_t digits = j - i;
    std::size_t decimals = 0;
    if (j < text.size() && text[j] == '.') {
        const std::size_t first = ++j;
        for (; j < text.size() && isDigit(text[j]); ++j)
            units = units * 10 + static_cast<std::uint64_t>(text[j] - '0');
        decimals = j - first;
        digits += decimals;
    }
    if (j == text.size() && digits > 0 && digits <= 15) {
        const double value = static_cast<double>(units) / kPowersOfTen[decimals];
        return negative ? -value : value;
    }
    double value = 0.0;
    if (std::from_chars(text.data() + i, text.data() + text.size(), value).ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

Date readDate(std::string_view text)
{
    if (text.size() < 8)
        return Date::empty();
    const int year = readDigits(text.substr(0, 4));
    const int month = readDigits(text.substr(5, 2));
    const int day = readDigits(text.substr(text.size() - 2));
    if (!Date::isValid(year, month, day))
        return Date::empty();
    return Date{year, month, day};
}

FieldValue fieldValueOf(int typeCode, std::string_view raw)
{
    switch (typeLetterOf(typeCode)) {
    case TypeLetter::Logical:
        return FieldValue::logical(readNumber(raw) != 0.0);
    case TypeLetter::Number:
        return FieldValue::number(readNumber(raw));
    case TypeLetter::Date:
        return FieldValue::date(readDate(raw));
    default:
        return FieldValue::text(std::string(raw));
    }
}
