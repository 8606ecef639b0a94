#include "core/sheet/columnfit.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Spreadsheets lay the sheet out at 96 dots per inch, whatever the screen.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
// Column widths are stored in 1/256 of a character.
constexpr double kWidthSteps = 256.0;
constexpr double kWidestColumn = 255.0;
// General shows up to ten significant digits.
constexpr int kGeneralDigits = 10;
// Measured widths are remembered up to this many texts, so that a sheet of many
// different texts cannot make the memory grow with its rows.
constexpr std::size_t kRememberedTexts = 1 << 14;

QFont sheetFont(const std::string& name, double size, bool bold)
{
    QFont font(QString::fromStdString(name));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * kPixelsPerPoint))));
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

// Far more than rounding, fixed-point sums or hinting could put between the sum of a
// text's advances and its shaped width.
double estimateMargin(double estimate) { return 4.0 + estimate * 0.05; }

bool isPlain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == '/' || c == ':' ||
               c == ' ' || c == 'e' || c == 'E';
    });
}

// A number that General shows as its whole part and at most three decimals, as the
// grid's numbers are: its sign, the whole part and its digit count, and the decimals
// left once trailing zeros go. Laid out from these it is what the general conversion
// gives, at a fraction of the cost.
struct GeneralParts {
    bool negative = false;
    unsigned whole = 0;
    int wholeDigits = 1;
    char decimals[3] = {};
    int decimalCount = 0;
};

// The numbers that General shows without an exponent, at most nine digits before the point.
constexpr double kWholeLimit = 1e9;
constexpr int kMostWholeDigits = 9;

std::optional<GeneralParts> generalParts(double number)
{
    if (!(std::fabs(number) < kWholeLimit) || number == 0)
        return std::nullopt;
    const long long units = std::llround(number * 1000);
    if (static_cast<double>(units) / 1000 != number)
        return std::nullopt;
    GeneralParts parts;
    parts.negative = units < 0;
    const auto magnitude = static_cast<unsigned long long>(parts.negative ? -units : units);
    parts.whole = static_cast<unsigned>(magnitude / 1000);
    const auto thousandths = static_cast<unsigned>(magnitude % 1000);
    parts.decimals[0] = static_cast<char>('0' + thousandths / 100);
    parts.decimals[1] = static_cast<char>('0' + thousandths / 10 % 10);
    parts.decimals[2] = static_cast<char>('0' + thousandths % 10);
    parts.decimalCount = thousandths == 0 ? 0 : 3;
    while (parts.decimalCount > 0 && parts.decimals[parts.decimalCount - 1] == '0')
        --parts.decimalCount;
    for (unsigned w = parts.whole; w >= 10; w /= 10)
        ++parts.wholeDigits;
    // Zeros that lead a number below one are no significant digits.
    if (parts.whole != 0 && parts.wholeDigits + parts.decimalCount > kGeneralDigits)
        return std::nullopt;
    return parts;
}

std::size_t lookOf(const GeneralParts& parts)
{
    return static_cast<std::size_t>(((parts.negative ? kMostWholeDigits : 0) + parts.wholeDigits - 1) * 4 +
                                    parts.decimalCount);
}

// A text of that look: which digits it has does not change its width where they advance alike.
std::string lookText(std::size_t look)
{
    const auto decimals = static_cast<int>(look % 4);
    const auto digitsAndSign = static_cast<int>(look / 4);
    const bool negative = digitsAndSign >= kMostWholeDigits;
    const int wholeDigits = digitsAndSign % kMostWholeDigits + 1;
    std::string text(negative ? "-" : "");
    text.append(static_cast<std::size_t>(wholeDigits), '0');
    if (decimals > 0)
        text.append(".").append(static_cast<std::size_t>(decimals), '0');
    return text;
}

}  // namespace

std::string_view generalNumberText(double number, std::array<char, 32>& buffer)
{
    char* const first = buffer.data();
    char* const last = first + buffer.size();
    const std::optional<GeneralParts> parts = generalParts(number);
    if (!parts) {
        const auto result = std::to_chars(first, last, number, std::chars_format::general, kGeneralDigits);
        return std::string_view(first, static_cast<std::size_t>(result.ptr - first));
    }
    char* out = first;
    if (parts->negative)
        *out++ = '-';
    out = std::to_chars(out, last, parts->whole).ptr;
    if (parts->decimalCount > 0) {
        *out++ = '.';
        out = std::copy(parts->decimals, parts->decimals + parts->decimalCount, out);
    }
    return std::string_view(first, static_cast<std::size_t>(out - first));
}

double fittedColumnWidth(int textPixels, int maxDigitPixels)
{
    // One pixel of room beyond the text keeps a number from turning into "####" where
    // the viewer's rounding differs from ours.
    const double characters = static_cast<double>(textPixels + 1) / maxDigitPixels;
    return std::min(kWidestColumn, std::ceil(characters * kWidthSteps) / kWidthSteps);
}

ColumnFitter::ColumnFitter(const std::string& fontName, double fontSize)
    : regular_(sheetFont(fontName, fontSize, false)),
      bold_(sheetFont(fontName, fontSize, true))
{
    const QFontMetricsF fractional(sheetFont(fontName, fontSize, false));
    for (int c = 0x20; c < 0x100; ++c)
        if (c < 0x7F || c >= 0xA0)
            advances_[static_cast<std::size_t>(c)] = fractional.horizontalAdvance(QChar(c));
    digitsAlike_ = std::all_of(advances_.begin() + '1', advances_.begin() + '9' + 1,
                               [&](double advance) { return advance == advances_['0']; });
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit_ = std::max(maxDigit_, regular_.horizontalAdvance(QLatin1Char(digit)));
}

ColumnFitter::Column& ColumnFitter::columnAt(int column)
{
    if (columns_.size() <= static_cast<std::size_t>(column))
        columns_.resize(static_cast<std::size_t>(column) + 1);
    return columns_[static_cast<std::size_t>(column)];
}

int ColumnFitter::width(std::string_view text, bool bold) const
{
    return (bold ? bold_ : regular_)
        .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

double ColumnFitter::estimate(std::string_view text) const
{
    // Spanish texts are mostly ASCII with accented letters of Latin-1, two bytes each.
    // A character without an advance has none in the table: a zero there ends the sum.
    double sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if ((c != 0xC2 && c != 0xC3) || i + 1 == text.size())
                return -1;
            c = (c & 0x03) << 6 | (static_cast<unsigned char>(text[++i]) & 0x3F);
        }
        const double advance = advances_[c];
        if (advance == 0)
            return -1;
        sum += advance;
    }
    return sum;
}

// Two shortcuts spare most measures; measuring every new text instead cost the export
// about 6 % more instructions at 20 000 rows of the benchmark's cells:
// - a text whose advances add up to clearly less than the widest estimate so far is
//   narrower than that text; the widest estimate only grows, so every text that could
//   be the widest is measured, whatever the order of the cells;
// - with kerning off, digits, signs and separators join no ligature and shape as the
//   sum of their advances, so such a text is no wider than one measured with a larger sum.
void ColumnFitter::take(int column, std::string_view text, bool bold)
{
    if (text.empty())
        return;
    Column& c = columnAt(column);
    // The header is the one bold text of a column.
    if (bold) {
        c.widest = std::max(c.widest, width(text, true));
        return;
    }
    const double estimated = estimate(text);
    const bool plain = estimated >= 0 && isPlain(text);
    if ((estimated >= 0 && estimated < c.widestEstimate - estimateMargin(c.widestEstimate)) ||
        (plain && estimated <= c.widestPlainEstimate) || c.measured.contains(text))
        return;
    if (c.measured.size() >= kRememberedTexts)
        c.measured.clear();
    c.measured.emplace(text);
    c.widest = std::max(c.widest, width(text, false));
    c.widestEstimate = std::max(c.widestEstimate, estimated);
    if (plain)
        c.widestPlainEstimate = std::max(c.widestPlainEstimate, estimated);
}

// Where the digits advance alike, a number's General text is as wide as any other of
// its look, so a column only notes the looks of its numbers and one text of each is
// measured at the end: a column of a million different numbers has a handful.
void ColumnFitter::takeNumber(int column, double number)
{
    const std::optional<GeneralParts> parts = generalParts(number);
    if (!parts || !digitsAlike_) {
        std::array<char, 32> buffer;
        take(column, generalNumberText(number, buffer), false);
        return;
    }
    columnAt(column).numberLooks.set(lookOf(*parts));
}

std::vector<double> ColumnFitter::widths(int columns)
{
    std::vector<double> widths(static_cast<std::size_t>(columns), 0.0);
    for (std::size_t c = 0; c < widths.size() && c < columns_.size(); ++c) {
        Column& column = columns_[c];
        for (std::size_t look = 0; look < kNumberLooks; ++look)
            if (column.numberLooks.test(look))
                column.widest = std::max(column.widest, width(lookText(look), false));
        if (column.widest >= 0)
            widths[c] = fittedColumnWidth(column.widest, maxDigit_);
    }
    return widths;
}
