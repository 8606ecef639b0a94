#include "cellpicture.h"

#include "texthelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// The grid's number templates: "9" places with single "," group marks between them,
// then at most one "." followed by "9" places only.
constexpr bool isNumberTemplate(std::string_view mask)
{
    bool point = false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '9')
            continue;
        const bool betweenPlaces = i > 0 && i + 1 < mask.size() && mask[i - 1] == '9' && mask[i + 1] == '9';
        if ((c != ',' && c != '.') || point || !betweenPlaces)
            return false;
        point = c == '.';
    }
    return !mask.empty();
}

// From the right: the decimals are the template's last few places.
constexpr int decimalPlacesOf(std::string_view mask)
{
    const std::size_t point = mask.rfind('.');
    return point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
}

static_assert(isNumberTemplate(kMeasurementMask) && isNumberTemplate(kEntryNumberMask));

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
    if (scaled < 1e12) {
        // Truncation is the floor here: the value is not negative.
        const auto whole = static_cast<std::uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        if (std::fabs(fraction - 0.5) > 1e-3)
            return std::pair{whole + (fraction > 0.5 ? 1 : 0), negative};
    }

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

// Texts come filled with blanks to their column's width, often several times longer
// than what they hold: the blanks go eight at a time.
std::string_view withoutTrailingBlanks(std::string_view text)
{
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
    std::size_t n = text.size();
    for (std::uint64_t word; n >= 8; n -= 8) {
        std::memcpy(&word, text.data() + n - 8, sizeof word);
        if (word != kEightBlanks)
            break;
    }
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.substr(0, n);
}

void appendTrimmed(std::string& out, std::string_view text) { out.append(withoutTrailingBlanks(text)); }

// The first `codePoints` characters, trailing blanks removed. Cutting the blanks first
// gives the same, and mostly leaves a text short enough to need no cut at all.
void appendCut(std::string& out, std::string_view text, std::size_t codePoints)
{
    text = withoutTrailingBlanks(text);
    if (text.size() > codePoints)
        text = withoutTrailingBlanks(text.substr(0, utf8Prefix(text, codePoints)));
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

// The number rounded to the template's decimals, "." grouping the whole part and ","
// before the decimals, right-aligned in the template's length; asterisks where it does
// not fit. Laid from the right: the decimals, the point, the whole part, then its sign
// in the next place, which may be that of a group mark with no digit on its left.
void appendNumber(std::string& out, double value, std::string_view mask)
{
    const int decimals = decimalPlacesOf(mask);
    const auto rounded = roundedUnits(value, decimals);
    char shown[32];
    const std::size_t length = std::min(mask.size(), sizeof shown);
    std::size_t i = length;
    bool fits = rounded.has_value();
    if (fits) {
        std::uint64_t units = rounded->first;
        for (int d = 0; d < decimals; ++d, units /= 10)
            shown[--i] = static_cast<char>('0' + units % 10);
        if (decimals > 0)
            shown[--i] = ',';
        do {  // the whole part shows at least its "0"
            if (i == 0) {
                fits = false;
                break;
            }
            if (mask[--i] == ',') {
                shown[i] = '.';
                continue;
            }
            shown[i] = static_cast<char>('0' + units % 10);
            units /= 10;
        } while (units != 0);
        if (fits && rounded->second && rounded->first != 0) {  // no "-0,000"
            if (i == 0)
                fits = false;
            else
                shown[--i] = '-';
        }
    }
    if (fits) {
        std::fill(shown, shown + i, ' ');
    } else {
        for (i = 0; i < length; ++i)
            shown[i] = mask[i] == '.' ? ',' : '*';
    }
    out.append(shown, length);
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
            appendCut(out, value.asText(), mask.size());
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
        appendCut(out, value.asText(), mask.size());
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
