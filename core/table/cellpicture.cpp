#include "core/table/cellpicture.h"

#include "common/numbertext.h"
#include "common/texthelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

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

// What the templates may be: they are laid out in a fixed buffer, with their decimals
// counted in the table of powers of ten.
constexpr std::size_t kLongestTemplate = 32;
constexpr int kMostDecimals = 9;

static_assert(std::all_of(kGridColumns.begin(), kGridColumns.end(), [](const ColumnDefinition& c) {
    return c.picture.type != CellPicture::Type::Numeric ||
           (isNumberTemplate(c.picture.mask) && c.picture.mask.size() <= kLongestTemplate &&
            c.picture.decimals() <= kMostDecimals);
}));

// Beyond this no template holds the number: it shows as asterisks without being rounded.
constexpr double kLargestLaidOut = 1e15;
// Below this many units the double's own fraction tells a half apart from its
// neighbours; nearer than kNearHalf to a half, the decimal text decides.
constexpr double kQuickRoundingLimit = 1e12;
constexpr double kNearHalf = 1e-3;

// What a picture's digits stand for: `units` of its smallest decimal place. At most
// twelve digits, so exact.
double unitsValue(std::uint64_t units, int decimals, bool negative)
{
    const double value =
        static_cast<double>(units) / kPowersOfTen[static_cast<std::size_t>(std::clamp(decimals, 0, kMostDecimals))];
    return negative ? -value : value;
}

// The number rounded half away from zero to `decimals` places, as a count of the
// smallest unit and a sign. Halves are judged on the shortest decimal text of the
// double, so a value that the database sent as 1.0005 rounds up like the decimal it
// stands for.
std::optional<std::pair<std::uint64_t, bool>> roundedUnits(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= kLargestLaidOut)
        return std::nullopt;
    const bool negative = value < 0;
    const double scaled = std::fabs(value) * kPowersOfTen[static_cast<std::size_t>(decimals)];
    if (scaled < kQuickRoundingLimit) {
        // Truncation is the floor here: the value is not negative.
        const auto whole = static_cast<std::uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        if (std::fabs(fraction - 0.5) > kNearHalf)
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

std::string_view withoutTrailingBlanks(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The first `characters` characters, trailing blanks removed. Cutting the blanks first
// gives the same, and mostly leaves a text short enough to need no cut at all.
void appendCut(std::string& out, std::string_view text, std::size_t characters)
{
    text = withoutTrailingBlanks(text);
    if (text.size() > characters)
        text = withoutTrailingBlanks(text.substr(0, utf8PrefixLength(text, characters)));
    out.append(text);
}

// A text that is a decimal number as a whole, blanks around it aside. One beyond what
// a double holds is no number: it stays the text it is.
std::optional<double> numberInText(std::string_view text)
{
    const std::string trimmed = TrimBlanks(text);
    const DecimalReading reading = readDecimal(trimmed);
    if (reading.length == 0 || reading.length != trimmed.size())
        return std::nullopt;
    return reading.value;
}

// The number rounded to the template's decimals, "." grouping the whole part and ","
// before the decimals, right-aligned in the template's length (so with no trailing blank),
// and the number it shows; none, and asterisks, where it does not fit. Laid from the right: the decimals, the
// point, the whole part, then its sign in the next place, which may be that of a group
// mark with no digit on its left.
std::optional<double> appendNumber(std::string& out, double value, const CellPicture& picture)
{
    const std::string_view mask = picture.mask;
    const int decimals = picture.decimals();
    const auto rounded = roundedUnits(value, decimals);
    char shown[kLongestTemplate];
    const std::size_t length = mask.size();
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
    if (!fits)
        return std::nullopt;
    return unitsValue(rounded->first, decimals, rounded->second && rounded->first != 0);
}

// A number by the picture: its text, and the value it gives back.
Cell numberCell(double n, const CellPicture& picture, std::string& text)
{
    if (const std::optional<double> shown = appendNumber(text, n, picture))
        return {text, Cell::Kind::Number, *shown};
    // What is no number at all has only its asterisks to give back.
    if (!std::isfinite(n))
        return {text, Cell::Kind::Text, 0};
    return {text, Cell::Kind::Number, n};
}

Cell numericCell(const CellPicture& picture, const FieldValue& value, std::string& text)
{
    switch (value.kind()) {
    case FieldValue::Kind::Number:
        return numberCell(value.asNumber(), picture, text);
    case FieldValue::Kind::Logical:
        return numberCell(value.asLogical() ? 1 : 0, picture, text);
    case FieldValue::Kind::Text:
        if (const auto n = numberInText(value.asText()))
            return numberCell(*n, picture, text);
        appendCut(text, value.asText(), picture.mask.size());
        return {text, Cell::Kind::Text, 0};
    case FieldValue::Kind::Date:
        text.append(withoutTrailingBlanks(DateToText(value.asDate())));
        return {text, Cell::Kind::Text, 0};
    case FieldValue::Kind::None:
        break;
    }
    return {text, Cell::Kind::Empty, 0};
}

// A character column's cell is always its text, empty for no value.
Cell characterCell(std::string_view mask, const FieldValue& value, std::string& text)
{
    switch (value.kind()) {
    case FieldValue::Kind::Text:
        appendCut(text, value.asText(), mask.size());
        break;
    case FieldValue::Kind::Number:
        text.append(mask);
        break;
    case FieldValue::Kind::Date:
        text.append(withoutTrailingBlanks(DateToText(value.asDate())));
        break;
    case FieldValue::Kind::Logical:
        text.append(value.asLogical() ? "Sí" : "No");
        break;
    case FieldValue::Kind::None:
        break;
    }
    return {text, Cell::Kind::Text, 0};
}

}  // namespace

double pictureNumber(std::string_view text)
{
    std::uint64_t units = 0;
    int decimals = -1;
    bool negative = false;
    for (const char c : text) {
        if (isDigit(c)) {
            units = units * 10 + static_cast<std::uint64_t>(c - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (c == ',') {
            decimals = 0;
        } else if (c == '-') {
            negative = true;
        }
    }
    return unitsValue(units, decimals, negative);
}

Cell showCell(GridColumn column, const FieldValue& value, std::string& text)
{
    const CellPicture& picture = columnDefinition(column).picture;
    text.clear();
    return picture.type == CellPicture::Type::Numeric ? numericCell(picture, value, text)
                                                      : characterCell(picture.mask, value, text);
}
