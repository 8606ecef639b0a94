#include "cellpicture.h"

#include "texthelpers.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr std::string_view kMeasurementMask = "999,999.999";
constexpr std::string_view kEntryNumberMask = "999,999,999";
constexpr std::string_view kCharacterMasks[] = {
    "XXXXXXXXXX", "XXXXX", "XXXXXXXXXXXXXXX", "XXXXXXXXX", "XXX",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct MaskShape {
    int integerPlaces = 0;
    int decimalPlaces = 0;
    bool hasPoint = false;
    int fieldWidth() const { return decimalPlaces > 0 ? integerPlaces + 1 + decimalPlaces : integerPlaces; }
};

MaskShape shapeOf(std::string_view mask)
{
    MaskShape s;
    for (char c : mask) {
        if (c == '.')
            s.hasPoint = true;
        else if (c == '9')
            ++(s.hasPoint ? s.decimalPlaces : s.integerPlaces);
    }
    return s;
}

// The number rounded half away from zero to `decimals` places, as sign, integer digits,
// point and decimals. Rounding works on the shortest decimal text of the double, so a
// value that the database sent as 1.0005 rounds up like the decimal it stands for.
std::optional<std::string> roundedDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    if (std::fabs(value) < std::pow(10.0, -(decimals + 1)))
        value = 0;  // far below half a unit; also keeps the fixed text short
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    std::string_view text(buf, end - buf);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string digits(text.substr(0, point));
    std::string fraction(point == std::string_view::npos ? std::string_view() : text.substr(point + 1));

    bool roundUp = false;
    if (static_cast<int>(fraction.size()) > decimals) {
        roundUp = fraction[decimals] >= '5';
        fraction.resize(decimals);
    }
    fraction.append(decimals - fraction.size(), '0');
    std::string all = digits + fraction;
    if (roundUp) {
        int i = static_cast<int>(all.size()) - 1;
        for (; i >= 0 && all[i] == '9'; --i)
            all[i] = '0';
        if (i >= 0)
            ++all[i];
        else
            all.insert(all.begin(), '1');
    }
    std::string integer = all.substr(0, all.size() - decimals);
    const auto firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
    const std::string decimalPart = all.substr(all.size() - decimals);
    if (all.find_first_not_of('0') == std::string::npos)
        negative = false;  // no "-0,000"

    std::string out = negative ? "-" : "";
    out += integer;
    if (decimals > 0)
        out += '.' + decimalPart;
    return out;
}

std::string numberField(double value, const MaskShape& shape)
{
    const std::size_t width = shape.fieldWidth();
    const auto number = roundedDecimal(value, shape.decimalPlaces);
    if (!number || number->size() > width)
        return std::string(width, '*');
    return std::string(width - number->size(), ' ') + *number;
}

std::size_t utf8Prefix(std::string_view text, std::size_t codePoints)
{
    std::size_t i = 0;
    std::size_t seen = 0;
    for (; i < text.size(); ++i) {
        const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (lead && seen++ == codePoints)
            break;
    }
    return i;
}

void appendTrimmed(std::string& out, std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    out.append(text);
}

// A whole text that reads as a decimal number: optional sign, digits, optional point
// and decimals. Returns how much of `text` that is.
std::size_t numberPrefix(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool anyDigit = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t afterPoint = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        anyDigit = anyDigit || i > afterPoint;
    }
    return anyDigit ? i : 0;
}

double readNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

std::optional<double> wholeNumber(std::string_view text)
{
    const std::string trimmed = TrimBlanks(text);
    const std::size_t n = numberPrefix(trimmed);
    if (n == 0 || n != trimmed.size())
        return std::nullopt;
    return readNumber(trimmed);
}

void appendNumeric(std::string& out, std::string_view mask, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::Number:
        appendTrimmed(out, formatNumber(value.asNumber(), mask));
        return;
    case FieldValue::Kind::Logical:
        appendTrimmed(out, formatNumber(value.asLogical() ? 1 : 0, mask));
        return;
    case FieldValue::Kind::Text:
        if (const auto n = wholeNumber(value.asText()))
            appendTrimmed(out, formatNumber(*n, mask));
        else
            appendTrimmed(out, std::string_view(value.asText()).substr(0, utf8Prefix(value.asText(), mask.size())));
        return;
    case FieldValue::Kind::Date:
        appendTrimmed(out, DateToText(value.asDate()));
        return;
    case FieldValue::Kind::None:
        return;
    }
}

void appendCharacter(std::string& out, std::string_view mask, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::Text:
        appendTrimmed(out, std::string_view(value.asText()).substr(0, utf8Prefix(value.asText(), mask.size())));
        return;
    case FieldValue::Kind::Number:
        out.append(mask);
        return;
    case FieldValue::Kind::Date:
        appendTrimmed(out, DateToText(value.asDate()));
        return;
    case FieldValue::Kind::Logical:
        out.append(value.asLogical() ? "Sí" : "No");
        return;
    case FieldValue::Kind::None:
        return;
    }
}

} // namespace

CellPicture pictureOf(GridColumn column)
{
    const int n = static_cast<int>(column);
    if (n == 1)
        return {CellPicture::Type::Numeric, kEntryNumberMask};
    if (n >= 8)
        return {CellPicture::Type::Numeric, kMeasurementMask};
    return {CellPicture::Type::Character, kCharacterMasks[n - 2]};
}

std::string formatNumber(double value, std::string_view mask)
{
    const std::string field = numberField(value, shapeOf(mask));
    std::string out;
    out.reserve(mask.size());
    std::size_t next = 0;
    for (char t : mask) {
        if (t == '9') {
            out += next < field.size() ? field[next++] : ' ';
        } else if (t == '.') {
            ++next;
            out += ',';
        } else if (t == ',') {
            const char previous = out.empty() ? ' ' : out.back();
            if (isDigit(previous)) {
                out += '.';
            } else if (previous == '-') {
                // The sign stays glued to the first digit, which follows the group mark.
                out.back() = out.size() >= 2 ? out[out.size() - 2] : ' ';
                out += '-';
            } else {
                out += previous;
            }
        } else {
            out += t;
        }
    }
    return out;
}

void appendCellText(std::string& out, GridColumn column, const FieldValue& value)
{
    const CellPicture picture = pictureOf(column);
    if (picture.type == CellPicture::Type::Numeric)
        appendNumeric(out, picture.mask, value);
    else
        appendCharacter(out, picture.mask, value);
}

std::string cellText(GridColumn column, const FieldValue& value)
{
    std::string out;
    appendCellText(out, column, value);
    return out;
}

FieldValue cellValue(GridColumn column, std::string_view text)
{
    const CellPicture picture = pictureOf(column);
    if (picture.type == CellPicture::Type::Character || text.find('*') != std::string_view::npos)
        return FieldValue::text(std::string(text));

    std::string walked;
    bool negative = false;
    std::size_t i = 0;
    for (char t : picture.mask) {
        if (i >= text.size())
            break;
        const char c = text[i++];
        if (t == '9')
            walked += c;
        else if (t == ',')
            negative = negative || c == '-';
        else if (t == '.')
            walked += '.';
        else
            walked += c;
    }
    walked.append(text.substr(i));

    std::string number = negative ? "-" : "";
    for (char c : walked)
        if (c != ' ')
            number += c;
    if (number.empty())
        return FieldValue::number(0);
    if (numberPrefix(number) != number.size())
        return FieldValue::text(std::string(text));
    return FieldValue::number(readNumber(number));
}
