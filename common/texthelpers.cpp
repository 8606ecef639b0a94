#include "texthelpers.h"

#include <cstdio>

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string DateToText(Date date)
{
    if (date.isEmpty())
        return "  /  /    ";
    // A search turns every row's date into text: snprintf would cost more than the rest of the row.
    if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
        date.day <= 99) {
        const auto digit = [](int n) { return static_cast<char>('0' + n % 10); };
        const char text[10] = {digit(date.day / 10),   digit(date.day),        '/',
                               digit(date.month / 10), digit(date.month),      '/',
                               digit(date.year / 1000), digit(date.year / 100), digit(date.year / 10),
                               digit(date.year)};
        return std::string(text, sizeof text);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day, date.month, date.year);
    return buf;
}

std::string DateToDigits(Date date)
{
    if (date.isEmpty())
        return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", date.year, date.month, date.day);
    return buf;
}

std::string TrimBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && isBlankChar(text.front()))
        text.remove_prefix(1);
    return std::string(text);
}

bool IsBlankValue(const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::None:
        return true;
    case FieldValue::Kind::Text:
        for (char c : value.asText())
            if (!isBlankChar(c))
                return false;
        return true;
    case FieldValue::Kind::Number:
        return value.asNumber() == 0;
    case FieldValue::Kind::Date:
        return value.asDate().isEmpty();
    case FieldValue::Kind::Logical:
        return !value.asLogical();
    }
    return false;
}
