#include "common/texthelpers.h"

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte counts as a start, so "ñ" (C3
// B1) is one character.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// `value` as `digits` decimal digits, zero-filled on the left.
void appendDigits(std::string& out, int value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Filled from the right: 7 in two digits gives "07". A value too wide loses its leading
    // digits, and a negative one leaves only zeros.
    for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    out += text;
}

}  // namespace

std::string DateToText(Date date)
{
    if (date.isEmpty())
        return "  /  /    ";
    std::string text;
    text.reserve(10);
    appendDigits(text, date.day, 2);
    text += '/';
    appendDigits(text, date.month, 2);
    text += '/';
    appendDigits(text, date.year, 4);
    return text;
}

std::string DateToDigits(Date date)
{
    if (date.isEmpty())
        return std::string(8, ' ');
    std::string text;
    text.reserve(8);
    appendDigits(text, date.year, 4);
    appendDigits(text, date.month, 2);
    appendDigits(text, date.day, 2);
    return text;
}

std::string TrimBlanks(std::string_view text) { return std::string(trimmedView(text)); }

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && isBlankChar(text.front()))
        text.remove_prefix(1);
    return text;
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

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t characters = 0;
    for (char c : text)
        characters += startsCharacter(c) ? 1 : 0;
    return characters;
}

std::size_t utf8PrefixLength(std::string_view text, std::size_t characters)
{
    std::size_t seen = 0;
    // The start byte met after `characters` earlier ones opens the next character, so its index is
    // the cut: "año" with 2 gives 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsCharacter(text[i]) && seen++ == characters)
            return i;
    return text.size();
}

std::string groupedCount(long long n)
{
    // Negated as unsigned, since the magnitude of the smallest long long does not fit the signed
    // type.
    const std::string digits = std::to_string(n < 0 ? -static_cast<unsigned long long>(n) : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The digits left, this one included, decide the dot: 1048571 gets one before i = 1 (6
        // left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

std::string quoted(std::string_view name) { return "\u00ab" + std::string(name) + "\u00bb"; }

std::string withoutFullStop(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}
