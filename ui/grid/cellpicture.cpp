#include "cellpicture.h"

#include "texthelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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

constexpr MaskShape shapeOf(std::string_view mask)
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

constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The number rounded half away from zero to `decimals` places, as a count of the
// smallest unit and a sign. Halves are judged on the shortest decimal text of the
// double, so a value that the database sent as 1.0005 rounds up like the decimal it
// stands for; values far from a half take the quick way.
std::optional<std::pair<std::uint64_t, bool>> roundedUnits(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || decimals > 9)
        return std::nullopt;
    const bool negative = value < 0;
    const double scaled = std::fabs(value) * kPowersOfTen[decimals];
    const double fraction = scaled - std::floor(scaled);
    if (scaled < 1e12 && std::fabs(fraction - 0.5) > 1e-3)
        return std::pair{static_cast<std::uint64_t>(std::floor(scaled) + (fraction > 0.5 ? 1 : 0)), negative};

    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    std::uint64_t units = 0;
    int decimalsSeen = -1;
    bool roundUp = false;
    for (const char* p = buf; p != end; ++p) {
        if (*p == '.') {
            decimalsSeen = 0;
            continue;
        }
        if (decimalsSeen >= decimals) {
            roundUp = *p >= '5';
            break;
        }
        units = units * 10 + static_cast<std::uint64_t>(*p - '0');
        if (decimalsSeen >= 0)
            ++decimalsSeen;
    }
    for (int i = std::max(decimalsSeen, 0); i < decimals; ++i)
        units *= 10;
    return std::pair{units + (roundUp ? 1 : 0), negative};
}

// The number right-aligned in the field of the template, "." as decimal point, or
// asterisks when it does not fit. `field` holds shape.fieldWidth() characters.
void numberField(double value, const MaskShape& shape, char* field)
{
    const int width = shape.fieldWidth();
    const auto rounded = roundedUnits(value, shape.decimalPlaces);
    char text[32];
    int at = sizeof text;
    if (rounded) {
        std::uint64_t units = rounded->first;
        for (int i = 0; i < shape.decimalPlaces; ++i, units /= 10)
            text[--at] = static_cast<char>('0' + units % 10);
        if (shape.decimalPlaces > 0)
            text[--at] = '.';
        do {
            text[--at] = static_cast<char>('0' + units % 10);
            units /= 10;
        } while (units > 0 && at > 1);
        if (rounded->second && rounded->first != 0)  // no "-0,000"
            text[--at] = '-';
    }
    const int length = static_cast<int>(sizeof text) - at;
    if (!rounded || length > width) {
        std::fill(field, field + width, '*');
        return;
    }
    std::fill(field, field + width - length, ' ');
    std::copy(text + at, text + sizeof text, field + width - length);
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

constexpr MaskShape kMeasurementShape = shapeOf(kMeasurementMask);
constexpr MaskShape kEntryNumberShape = shapeOf(kEntryNumberMask);

// Every number of a search goes through here: the grid's own templates skip the walk.
MaskShape shapeOfKnown(std::string_view mask)
{
    if (mask.data() == kMeasurementMask.data())
        return kMeasurementShape;
    if (mask.data() == kEntryNumberMask.data())
        return kEntryNumberShape;
    return shapeOf(mask);
}

void appendNumber(std::string& out, double value, std::string_view mask)
{
    const MaskShape shape = shapeOfKnown(mask);
    const int width = shape.fieldWidth();
    char field[32];
    numberField(value, shape, field);
    char shown[32];
    int n = 0;
    int next = 0;
    for (char t : mask.substr(0, sizeof shown)) {
        if (t == '9') {
            shown[n++] = next < width ? field[next++] : ' ';
        } else if (t == '.') {
            ++next;
            shown[n++] = ',';
        } else if (t == ',') {
            const char previous = n > 0 ? shown[n - 1] : ' ';
            if (isDigit(previous)) {
                shown[n++] = '.';
            } else if (previous == '-') {
                // The sign stays glued to the first digit, which follows the group mark.
                shown[n - 1] = n >= 2 ? shown[n - 2] : ' ';
                shown[n++] = '-';
            } else {
                shown[n++] = previous;
            }
        } else {
            shown[n++] = t;
        }
    }
    out.append(shown, n);
}

void appendNumeric(std::string& out, std::string_view mask, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::Number:
        appendNumber(out, value.asNumber(), mask);
        return;
    case FieldValue::Kind::Logical:
        appendNumber(out, value.asLogical() ? 1 : 0, mask);
        return;
    case FieldValue::Kind::Text:
        if (const auto n = wholeNumber(value.asText()))
            appendNumber(out, *n, mask);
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
    std::string out;
    appendNumber(out, value, mask);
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
