#include "columnfit.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

std::string generalNumberText(double number)
{
    // General shows at most ten significant digits; to_chars ignores the locale.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 10);
    return std::string(buffer, result.ptr);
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
std::string_view shownText(const WorkbookSheet& sheet, const WorkbookSheet::Cell& cell, std::string& buffer)
{
    switch (cell.kind()) {
    case WorkbookSheet::Kind::Text:
        return sheet.text(cell);
    case WorkbookSheet::Kind::Integer:
        buffer = std::to_string(cell.integer());
        return buffer;
    case WorkbookSheet::Kind::Number:
        buffer = generalNumberText(cell.number());
        return buffer;
    case WorkbookSheet::Kind::Logical:
        return cell.logical() ? "TRUE" : "FALSE";
    case WorkbookSheet::Kind::Empty:
        break;
    }
    return {};
}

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
            const auto known = bySum_.constFind(estimate);
            if (known != bySum_.constEnd())
                return *known;
            const int width = exact(text);
            bySum_.insert(estimate, width);
            return width;
        }
        return exact(text);
    }

    int exact(std::string_view text)
    {
        const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        const auto known = measured_.constFind(shown);
        if (known != measured_.constEnd())
            return *known;
        const int width = metrics_.horizontalAdvance(shown);
        measured_.insert(shown, width);
        return width;
    }

private:
    QFontMetrics metrics_;
    double advances_[0x7F] = {};
    QHash<QString, int> measured_;
    QHash<double, int> bySum_;
};

// Far more than rounding, fixed-point sums or hinting could put between the two.
double estimateMargin(double estimate) { return 4.0 + estimate * 0.05; }

} // namespace

void autoFitColumn(WorkbookSheet& sheet, int column)
{
    TextWidths regular(sheetFont(sheet, false));
    TextWidths bold(sheetFont(sheet, true));
    const auto cellAt = [&](int r) -> const WorkbookSheet::Cell* {
        const std::vector<WorkbookSheet::Cell>& cells = sheet.row(r);
        return static_cast<int>(cells.size()) < column ? nullptr : &cells[static_cast<std::size_t>(column - 1)];
    };

    int widest = -1;
    double widestEstimate = -1;
    std::string buffer;
    for (int r = 1; r <= sheet.rowCount(); ++r) {
        const WorkbookSheet::Cell* cell = cellAt(r);
        if (!cell)
            continue;
        const std::string_view text = shownText(sheet, *cell, buffer);
        if (text.empty())
            continue;
        TextWidths& widths = cell->bold() ? bold : regular;
        const double estimate = widths.estimate(text);
        if (estimate < 0)
            widest = std::max(widest, widths.exact(text));
        else
            widestEstimate = std::max(widestEstimate, estimate);
    }
    if (widestEstimate >= 0) {
        const double threshold = widestEstimate - estimateMargin(widestEstimate);
        for (int r = 1; r <= sheet.rowCount(); ++r) {
            const WorkbookSheet::Cell* cell = cellAt(r);
            if (!cell)
                continue;
            const std::string_view text = shownText(sheet, *cell, buffer);
            if (text.empty())
                continue;
            TextWidths& widths = cell->bold() ? bold : regular;
            const double estimate = widths.estimate(text);
            if (estimate >= threshold)
                widest = std::max(widest, widths.exact(text, estimate));
        }
    }
    if (widest < 0)
        return;
    const QFontMetrics digits(sheetFont(sheet, false));
    int maxDigit = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit = std::max(maxDigit, digits.horizontalAdvance(QLatin1Char(digit)));
    sheet.setColumnWidth(column, fittedColumnWidth(widest, maxDigit));
}
