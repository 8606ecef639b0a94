#pragma once

#include <QFont>
#include <QFontMetrics>

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The text a spreadsheet shows for a number in its General format: at most ten
// significant digits, "." as the decimal point. `buffer` holds the characters.
std::string_view generalNumberText(double number, std::array<char, 32>& buffer);

// The width of a column, in characters of the sheet font's widest digit, that shows a
// text of textPixels without clipping, as a spreadsheet stores it.
double fittedColumnWidth(int textPixels, int maxDigitPixels);

// The columns of a sheet fitted to the widest of their texts as they show in the sheet
// font, as a spreadsheet's AutoFit does, worked out as the cells are written: each
// distinct text of a column is measured once, unless the sum of its characters'
// advances shows that it cannot be the widest.
class ColumnFitter {
public:
    ColumnFitter(const std::string& fontName, double fontSize);

    // A cell's shown text in column `column` (from 0).
    void take(int column, std::string_view text, bool bold);
    // A number in column `column`, shown in the General format in the regular font.
    void takeNumber(int column, double number);
    // Widths of the columns from 0 up to `columns`; 0 for a column without a text.
    std::vector<double> widths(int columns);

private:
    // How a number's General text looks: its sign, and its digits before (at most nine)
    // and after (at most three) the point.
    static constexpr std::size_t kNumberLooks = 2 * 9 * 4;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    struct Column {
        int widest = -1;  // pixels
        double widestEstimate = -1;
        double widestPlainEstimate = -1;  // of the measured texts of digits and separators
        std::unordered_set<std::string, TextHash, std::equal_to<>> measured;
        std::bitset<kNumberLooks> numberLooks;  // measured in widths()
    };

    Column& columnAt(int column);
    int width(std::string_view text, bool bold) const;
    double estimate(std::string_view text) const;

    QFontMetrics regular_;
    QFontMetrics bold_;
    std::array<double, 0x100> advances_{};  // the regular font's, by Latin-1 code point; 0 for none
    bool digitsAlike_ = false;
    int maxDigit_ = 1;
    std::vector<Column> columns_;
};
