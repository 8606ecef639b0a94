#include "columnfit.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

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

}  // namespace

std::string_view generalNumberText(double number, std::array<char, 32>& buffer)
{
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::general, kGeneralDigits);
    return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

double fittedColumnWidth(int textPixels, int maxDigitPixels)
{
    // One pixel of room beyond the text keeps a number from turning into "####" where
    // the viewer's rounding differs from ours.
    const double characters = static_cast<double>(textPixels + 1) / maxDigitPixels;
    return std::min(kWidestColumn, std::ceil(characters * kWidthSteps) / kWidthSteps);
}

ColumnFitter::Measure::Measure(const QFont& font) : metrics_(font)
{
    const QFontMetricsF fractional(font);
    for (int c = 0x20; c < 0x7F; ++c)
        advances_[static_cast<std::size_t>(c)] = fractional.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
}

double ColumnFitter::Measure::estimate(std::string_view text) const
{
    double sum = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F)
            return -1;
        sum += advances_[byte];
    }
    return sum;
}

int ColumnFitter::Measure::exact(std::string_view text)
{
    // With kerning off, digits, signs and separators join no ligature and shape as the
    // sum of their advances: texts made of the same such characters are equally wide,
    // and one measure serves them all, whatever their order.
    std::string key(text);
    if (isPlain(text))
        std::sort(key.begin(), key.end());
    if (const auto known = measured_.find(key); known != measured_.end())
        return known->second;
    const int width = metrics_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (measured_.size() >= kRememberedTexts)
        measured_.clear();
    measured_.emplace(std::move(key), width);
    return width;
}

ColumnFitter::ColumnFitter(const std::string& fontName, double fontSize)
    : regular_(sheetFont(fontName, fontSize, false)),
      bold_(sheetFont(fontName, fontSize, true))
{
    const QFontMetrics digits(sheetFont(fontName, fontSize, false));
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit_ = std::max(maxDigit_, digits.horizontalAdvance(QLatin1Char(digit)));
}

// A cell is measured exactly when its estimate comes near the widest estimate so far;
// one that does not is narrower than that cell, and the widest estimate only grows, so
// every cell that could be the widest is measured, whatever the order of the cells.
void ColumnFitter::take(int column, std::string_view text, bool bold)
{
    if (text.empty())
        return;
    if (extents_.size() <= static_cast<std::size_t>(column))
        extents_.resize(static_cast<std::size_t>(column) + 1);
    Extent& extent = extents_[static_cast<std::size_t>(column)];
    Measure& measure = bold ? bold_ : regular_;
    const double estimate = measure.estimate(text);
    if (estimate >= 0 && extent.widestEstimate >= 0 &&
        estimate < extent.widestEstimate - estimateMargin(extent.widestEstimate))
        return;
    extent.widest = std::max(extent.widest, measure.exact(text));
    extent.widestEstimate = std::max(extent.widestEstimate, estimate);
}

std::vector<double> ColumnFitter::widths(int columns) const
{
    std::vector<double> widths(static_cast<std::size_t>(columns), 0.0);
    for (std::size_t c = 0; c < widths.size() && c < extents_.size(); ++c)
        if (extents_[c].widest >= 0)
            widths[c] = fittedColumnWidth(extents_[c].widest, maxDigit_);
    return widths;
}
