#include "core/sheet/columnfit.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Must describe the same font that ColumnFitter("Arial", 10) measures with, or the expected widths
// drift apart. 10 points at 96 dpi are 10 * 96 / 72 = 13.33 pixels, taken as 13.
QFontMetrics sheetMetrics(bool bold)
{
    QFont font("Arial");
    font.setPixelSize(13);  // 10 points at 96 dpi
    font.setKerning(false);
    font.setBold(bold);
    return QFontMetrics(font);
}

// Column widths count in digits of the regular font, also where the widest text is bold. Starting
// from 1 keeps the unit above zero.
int widestDigit()
{
    const QFontMetrics regular = sheetMetrics(false);
    int widest = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, regular.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

// Copies the text into a string, since the buffer ends with this function.
std::string shown(double number)
{
    std::array<char, 32> buffer;
    return std::string(generalNumberText(number, buffer));
}

}  // namespace

class TestColumnFit : public QObject {
    Q_OBJECT
private slots:
    void numbersShowAsGeneral_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimals") << 1234.5 << "1234.5";
        QTest::newRow("below one") << 0.5 << "0.5";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("ten digits") << 999999.999 << "999999.999";
        QTest::newRow("whole") << 1000000.0 << "1000000";
        // Ten significant digits are kept; the zero before the point isn't one of them.
        QTest::newRow("more than ten digits") << 1.0 / 3 << "0.3333333333";
        QTest::newRow("zero") << 0.0 << "0";
        // The sum is 0.30000000000000004 as a double; the excess lies beyond the tenth digit, and
        // trailing zeros aren't shown.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("a thousandth") << 0.001 << "0.001";
        QTest::newRow("whole and thousandths") << -99999.999 << "-99999.999";
        QTest::newRow("twelve digits, cut to ten") << 123456789.125 << "123456789.1";
        QTest::newRow("four decimals") << 0.0625 << "0.0625";
        // Twelve digits before the point don't fit into ten, so the exponent form is used:
        // 9.876543210e+11, less its trailing zero.
        QTest::newRow("past a billion") << 987654321012.0 << "9.87654321e+11";
    }
    void numbersShowAsGeneral()
    {
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(shown(number)), text);
    }

    void widthsHoldTheirText_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("digit");
        QTest::addColumn<double>("width");
        QTest::newRow("one digit of room") << 6 << 7 << 1.0;
        // The uncapped rows agree with one spare pixel and rounding up to a 256th: (35 + 1) / 7 *
        // 256 is 1316.57, which gives 1317 / 256. Likewise (79 + 1) / 8 is exactly 10.
        QTest::newRow("five digits") << 35 << 7 << 1317.0 / 256;
        QTest::newRow("wider digits") << 79 << 8 << 10.0;
        QTest::newRow("capped") << 5000 << 7 << 255.0;
    }
    void widthsHoldTheirText()
    {
        QFETCH(int, pixels);
        QFETCH(int, digit);
        QFETCH(double, width);
        const double fitted = fittedColumnWidth(pixels, digit);
        QCOMPARE(fitted, width);
        // Never narrower than the text, whatever the rounding.
        QVERIFY(fitted * digit >= pixels || fitted == 255.0);
    }

    // The grid's numbers, thousandths of every size and sign, are laid out without the
    // general conversion; the text must be the one it gives.
    void numbersAgreeWithTheGeneralConversion()
    {
        // A fixed start gives the same numbers on every run, so a failure can be repeated.
        std::uint64_t state = 7;
        for (int n = 0; n < 200000; ++n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The bound runs from 2 to 2^40 as n goes through 40 steps, which mixes short and long
            // numbers. The shift drops the low bits, the least random ones of such a generator.
            const auto units = static_cast<long long>((state >> 20) % (std::uint64_t(1) << (n % 40 + 1)));
            // Every third number is negative, and n % 4 sets zero to three decimals. A negative
            // zero can come up too, and the sign must then agree as well.
            const double number = (n % 3 ? 1 : -1) * static_cast<double>(units) / std::pow(10.0, n % 4);
            std::array<char, 32> general;
            const auto end =
                std::to_chars(general.data(), general.data() + general.size(), number, std::chars_format::general, 10)
                    .ptr;
            const std::string expected(general.data(), end);
            if (shown(number) != expected)
                QFAIL(qPrintable(QString::fromStdString(shown(number) + " instead of " + expected)));
        }
    }

    // A column takes the width of its widest shown text, the bold header included; a
    // column without a text keeps the default.
    void fitsTheWidestShownText()
    {
        ColumnFitter fitter("Arial", 10);
        fitter.take(0, "Fecha", true);
        fitter.take(0, "01/02/2024", false);
        fitter.take(1, "med1", true);
        fitter.takeNumber(1, 1234.5);
        fitter.takeNumber(1, 7);
        fitter.take(2, "Descripción", true);
        fitter.take(2, "", false);
        // Asks for one column more than was fed: column 3 got nothing and answers 0.0. In column 2
        // the empty text leaves the header as the widest.
        const std::vector<double> widths = fitter.widths(4);
        const int digit = widestDigit();
        QCOMPARE(widths[0], fittedColumnWidth(sheetMetrics(false).horizontalAdvance("01/02/2024"), digit));
        QCOMPARE(widths[1], fittedColumnWidth(sheetMetrics(false).horizontalAdvance("1234.5"), digit));
        QCOMPARE(widths[2], fittedColumnWidth(sheetMetrics(true).horizontalAdvance("Descripción"), digit));
        QCOMPARE(widths[3], 0.0);
    }

    // Only the cells that could be the widest are measured one by one: the width must
    // still be the one that measuring every cell gives, whichever cell that is and
    // wherever it comes.
    void findsTheWidestOfManyCells_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("boldRow");  // -1: none
        QTest::addColumn<bool>("textsLast");
        // Twenty narrow letters against seven wide ones: picking the candidate by its number of
        // characters would go wrong here.
        QTest::newRow("narrow letters against fewer wide ones")
            << QStringList{"iiiiiiiiiiiiiiiiiiii", "WWWWWWW", "lllllllllllllllllll", "MMMMMMM"} << -1 << false;
        QTest::newRow("ligatures") << QStringList{"offfiffle fluffier", "effluent offices", "WWWWWWWWWW"} << -1 << true;
        QTest::newRow("accents beside plain text")
            << QStringList{"Barniz marítimo", "Barniz maritimo.", "Ñandú"} << -1 << false;
        QTest::newRow("bold header over its cells")
            << QStringList{"Descripción", "Descripcion", "Descripcio"} << 0 << false;
        // The texts come after the numbers here, so the bold header has to be weighed against a
        // widest cell already found.
        QTest::newRow("bold plain header") << QStringList{"med1", "1.234", "12"} << 0 << true;
    }
    void findsTheWidestOfManyCells()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, boldRow);
        QFETCH(bool, textsLast);
        const QFontMetrics regular = sheetMetrics(false);
        const QFontMetrics bold = sheetMetrics(true);
        ColumnFitter fitter("Arial", 10);
        // The reference value: every text and number given to the fitter is also measured here,
        // one by one.
        int widest = 0;
        const auto takeTexts = [&] {
            for (int i = 0; i < texts.size(); ++i) {
                fitter.take(0, texts[i].toStdString(), i == boldRow);
                // The header is measured in bold, as it was given to the fitter; a boldRow of -1
                // matches no index.
                widest = std::max(widest, (i == boldRow ? bold : regular).horizontalAdvance(texts[i]));
            }
        };
        if (!textsLast)
            takeTexts();
        // Many numbers of every length and sign, none much wider than the texts, and a
        // few that General shows otherwise than as digits and a point.
        const auto takeNumber = [&](double number) {
            fitter.takeNumber(0, number);
            widest = std::max(widest, regular.horizontalAdvance(QString::fromStdString(shown(number))));
        };
        std::uint64_t state = 99;
        for (int n = 0; n < 3000; ++n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift leaves 24 bits, 0 to 16777215; less 2^23 and divided by 1000, the numbers
            // run from -8388.608 to 8388.607.
            const double number = static_cast<double>(static_cast<std::int64_t>(state >> 40) - (1LL << 23)) / 1000.0;
            // Odd steps keep the thousandths and even ones drop them, so whole numbers are covered
            // too.
            takeNumber(n % 2 ? number : std::trunc(number));
        }
        // These are a zero of either sign, a fraction cut to ten digits and a number small enough
        // for the exponent form.
        for (const double odd : {0.0, -0.0, 1.0 / 3, -2.5e-7})
            takeNumber(odd);
        if (textsLast)
            takeTexts();
        QCOMPARE(fitter.widths(1).at(0), fittedColumnWidth(widest, widestDigit()));
    }
};

// Font metrics need a GUI application object, which this macro creates.
QTEST_MAIN(TestColumnFit)
#include "test_columnfit.moc"
