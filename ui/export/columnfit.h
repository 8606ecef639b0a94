#pragma once

#include <QFont>
#include <QFontMetrics>

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The text a spreadsheet shows for a number in its General format: at most ten
// significant digits, "." as the decimal point. `buffer` holds the characters.
std::string_view generalNumberText(double number, std::array<char, 32>& buffer);

// The width of a column, in characters of the sheet font's widest digit, that shows a
// text of textPixels without clipping, as a spreadsheet stores it.
double fittedColumnWidth(int textPixels, int maxDigitPixels);

// The columns of a sheet fitted to the widest of their texts as they show in the sheet
// font, as a spreadsheet's AutoFit does, worked out as the cells are written.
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
    // One font's widths: an estimate from the advances of its characters, and the exact
    // width of a text measured once.
    class Measure {
    public:
        explicit Measure(const QFont& font);
        // The sum of the advances; negative for a text with characters other than the
        // printable ones of Latin-1.
        double estimate(std::string_view text) const;
        // Whether the ten digits advance alike, as in the usual sheet fonts.
        bool digitsAlike() const { return digitsAlike_; }
        // The width as the text is shaped; `estimate` is estimate(text).
        int exact(std::string_view text, double estimate);

    private:
        struct TextHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
        };
        int measure(std::string_view text);

        QFontMetrics metrics_;
        std::array<double, 0x100> advances_{};  // by Latin-1 code point; 0 for none
        bool digitsAlike_ = false;
        std::unordered_map<std::string, int, TextHash, std::equal_to<>> byText_;
        std::unordered_map<long long, int> bySum_;  // in 1/64 pixel, as glyph advances add up
    };

    // How a number's General text looks: its sign, and its digits before (at most nine)
    // and after (at most three) the point.
    static constexpr std::size_t kNumberLooks = 2 * 9 * 4;

    struct Extent {
        double widestEstimate = -1;
        int widest = -1;                        // pixels
        std::bitset<kNumberLooks> numberLooks;  // measured in widths()
    };

    Extent& extentOf(int column);

    Measure regular_;
    Measure bold_;
    int maxDigit_ = 1;
    std::vector<Extent> extents_;
};
