#include "columnfit.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace {

using NumberChars = char[32];

std::string_view generalNumberChars(double number, NumberChars& buffer)
{
    // General shows at most ten significant digits; to_chars ignores the locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 10);
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

} // namespace

std::string generalNumberText(double number)
{
    NumberChars buffer;
    return std::string(generalNumberChars(number, buffer));
}

double fittedColumnWidth(int textPixels, int maxDigitPixels)
{
    // One pixel of room beyond the text keeps a number from turning into "####"
    // where the viewer's rounding differs from ours; 255 is the widest column there is.
    const double characters = static_cast<double>(textPixels + 1) / maxDigitPixels;
    return std::min(255.0, std::ceil(characters * 256.0) / 256.0);
}

namespace {

QFont sheetFont(const WorkbookSheet& sheet, bool bold)
{
    QFont font(QString::fromStdString(sheet.fontName()));
    // Spreadsheets lay the sheet out at 96 dots per inch whatever the screen.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(sheet.fontSize() * 96.0 / 72.0))));
    font.setBold(bold);
    font.setKerning(false);
    return font;
}

// The text a cell shows in the sheet, as UTF-8; `buffer` keeps a number's text.
std::string_view shownText(const WorkbookSheet::CellView& cell, NumberChars& buffer)
{
    switch (cell.kind) {
    case WorkbookSheet::Kind::Text:
        return cell.text;
    case WorkbookSheet::Kind::Integer: {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, cell.integer);
        return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
    }
    case WorkbookSheet::Kind::Number:
        return generalNumberChars(cell.number, buffer);
    case WorkbookSheet::Kind::Logical:
        return cell.logical ? "TRUE" : "FALSE";
    case WorkbookSheet::Kind::Empty:
        break;
    }
    return {};
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// Measured widths are remembered up to this many texts, so that a sheet of many
// different texts cannot make the memory grow with its rows.
constexpr std::size_t kRememberedTexts = 1 << 14;

// Shaping the text of every cell of a large sheet costs far more than writing the
// sheet. With kerning off, a text of printable ASCII is as wide as the sum of its
// characters' advances, give or take the rounding; so only the cells whose sum comes
// near the widest are shaped, and each distinct text only once.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : metrics_(font)
    {
        const QFontMetricsF fractional(font);
        for (int c = 0x20; c < 0x7F; ++c)
            advances_[c] = fractional.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
    }

    // The sum of the advances; negative for a text with other characters.
    double estimate(std::string_view text) const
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

    int exact(std::string_view text, double estimate)
    {
        // Digits, signs and separators join no ligature and, kerning off, shape as
        // the sum of their advances: two such texts of one sum are equally wide.
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == '/' || c == ':' ||
                   c == ' ' || c == 'E';
        });
        if (plain && estimate >= 0) {
            const auto known = bySum_.find(estimate);
            if (known != bySum_.end())
                return known->second;
            const int width = exact(text);
            if (bySum_.size() >= kRememberedTexts)
                bySum_.clear();
            bySum_.emplace(estimate, width);
            return width;
        }
        return exact(text);
    }

    int exact(std::string_view text)
    {
        const auto known = measured_.find(text);
        if (known != measured_.end())
            return known->second;
        const int width = metrics_.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        if (measured_.size() >= kRememberedTexts)
            measured_.clear();
        measured_.emplace(text, width);
        return width;
    }

private:
    QFontMetrics metrics_;
    double advances_[0x7F] = {};
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> measured_;
    std::unordered_map<double, int> bySum_;
};

// Far more than rounding, fixed-point sums or hinting could put between the two.
double estimateMargin(double estimate) { return 4.0 + estimate * 0.05; }

struct ColumnExtent {
    double widestEstimate = -1;
    int widest = -1;  // pixels
};

// Cells arrive in any order of width. A cell is shaped when its estimate comes near the
// widest estimate so far; one that does not is narrower than that cell, and the widest
// estimate only grows, so every cell that could be the widest is shaped.
std::vector<double> fitEveryColumn(WorkbookSheet& sheet)
{
    TextWidths regular(sheetFont(sheet, false));
    TextWidths bold(sheetFont(sheet, true));
    std::vector<ColumnExtent> extents;
    WorkbookSheet::Cursor cursor(sheet);
    WorkbookSheet::CellView cell;
    NumberChars buffer;
    while (cursor.next(cell)) {
        const std::string_view text = shownText(cell, buffer);
        if (text.empty())
            continue;
        const auto c = static_cast<std::size_t>(cell.column - 1);
        if (extents.size() <= c)
            extents.resize(c + 1);
        ColumnExtent& extent = extents[c];
        TextWidths& widths = cell.bold ? bold : regular;
        const double estimate = widths.estimate(text);
        if (estimate < 0) {
            extent.widest = std::max(extent.widest, widths.exact(text));
        } else if (extent.widestEstimate < 0 ||
                   estimate >= extent.widestEstimate - estimateMargin(extent.widestEstimate)) {
            extent.widest = std::max(extent.widest, widths.exact(text, estimate));
            extent.widestEstimate = std::max(extent.widestEstimate, estimate);
        }
    }

    const QFontMetrics digits(sheetFont(sheet, false));
    int maxDigit = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit = std::max(maxDigit, digits.horizontalAdvance(QLatin1Char(digit)));
    std::vector<double> widths;
    widths.reserve(extents.size());
    for (const ColumnExtent& extent : extents)
        widths.push_back(extent.widest < 0 ? 0.0 : fittedColumnWidth(extent.widest, maxDigit));
    return widths;
}

} // namespace

void ColumnFitter::autoFit(WorkbookSheet& sheet, int column)
{
    if (sheet_ != &sheet || version_ != sheet.version()) {
        widths_ = fitEveryColumn(sheet);
        sheet_ = &sheet;
        version_ = sheet.version();
    }
    const auto c = static_cast<std::size_t>(column - 1);
    if (c < widths_.size() && widths_[c] > 0)
        sheet.setColumnWidth(column, widths_[c]);
}
