#include "columnfit.h"

#include <QFont>
#include <QFontMetrics>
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

QString shownText(const WorkbookSheet& sheet, const WorkbookSheet::Cell& cell)
{
    switch (cell.kind()) {
    case WorkbookSheet::Kind::Text: {
        const std::string_view text = sheet.text(cell);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case WorkbookSheet::Kind::Integer:
        return QString::number(cell.integer());
    case WorkbookSheet::Kind::Number:
        return QString::fromStdString(generalNumberText(cell.number()));
    case WorkbookSheet::Kind::Logical:
        return cell.logical() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case WorkbookSheet::Kind::Empty:
        break;
    }
    return {};
}

} // namespace

void autoFitColumn(WorkbookSheet& sheet, int column)
{
    const QFontMetrics regular(sheetFont(sheet, false));
    const QFontMetrics bold(sheetFont(sheet, true));
    int widest = -1;
    for (int r = 1; r <= sheet.rowCount(); ++r) {
        const std::vector<WorkbookSheet::Cell>& cells = sheet.row(r);
        if (static_cast<int>(cells.size()) < column)
            continue;
        const WorkbookSheet::Cell& cell = cells[static_cast<std::size_t>(column - 1)];
        const QString text = shownText(sheet, cell);
        if (text.isEmpty())
            continue;
        widest = std::max(widest, (cell.bold() ? bold : regular).horizontalAdvance(text));
    }
    if (widest < 0)
        return;
    int maxDigit = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit = std::max(maxDigit, regular.horizontalAdvance(QLatin1Char(digit)));
    sheet.setColumnWidth(column, fittedColumnWidth(widest, maxDigit));
}
