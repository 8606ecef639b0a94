#include "texthelpers.h"

#include <cstdio>

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string DateToText(Date date)
{
    if (date.isEmpty())
        return "  /  /    ";
    char buf[16];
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
