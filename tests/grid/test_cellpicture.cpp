#include "core/table/cellpicture.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/gridaccess.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

FieldValue num(double v) { return FieldValue::number(v); }
FieldValue txt(const char* s) { return FieldValue::text(s); }

// The template walked place by place over the number right-aligned in its field, the
// way the grid's number pictures are defined: the grid lays them out directly and must
// agree with this for every number. `units` counts the template's smallest decimal.
std::string walkedPicture(std::uint64_t units, bool negative, std::string_view mask)
{
    // For 999,999.999 this counts 6 integer places and 3 decimals; the commas count for neither.
    std::size_t integerPlaces = 0;
    std::size_t decimals = 0;
    bool point = false;
    for (char c : mask) {
        if (c == '.')
            point = true;
        else if (c == '9')
            ++(point ? decimals : integerPlaces);
    }
    // The point takes a place of the field and group marks take none, so 999,999.999 has a field
    // of 6 + 1 + 3 = 10 characters.
    const std::size_t width = decimals > 0 ? integerPlaces + 1 + decimals : integerPlaces;
    std::string number = std::to_string(units);
    // Zeros go in front until one digit is left before the point: 5 units at 3 decimals become
    // 0005, then 0.005.
    if (number.size() <= decimals)
        number.insert(0, decimals + 1 - number.size(), '0');
    if (decimals > 0)
        number.insert(number.size() - decimals, ".");
    // Zero never carries a sign; the caller does ask for a negative zero.
    if (negative && units != 0)
        number.insert(0, "-");
    // A number longer than its field is replaced whole by asterisks. The sign counts too:
    // -99999.999 just fills 10 characters, while -100000.000 needs 11.
    const std::string field =
        number.size() > width ? std::string(width, '*') : std::string(width - number.size(), ' ') + number;

    std::string shown;
    // Place in field, which moves on at a 9 and at the point but not at a group mark. Those are
    // the places width counted, so the index stays inside field. With 1234500 units the field "
    // 1234.500" comes out as "  1.234,500".
    std::size_t next = 0;
    for (char t : mask) {
        if (t == '9') {
            shown += field[next++];
        } else if (t == '.') {
            // Passes over the field's own point, or over an asterisk after an overflow; the
            // decimal comma is shown either way.
            ++next;
            shown += ',';
        } else {
            // What a group mark becomes depends on the character before it: a dot is shown only
            // after a digit.
            const char previous = shown.empty() ? ' ' : shown.back();
            if (previous >= '0' && previous <= '9') {
                shown += '.';
            } else if (previous == '-') {
                // The minus moves one place right and a copy of what stood before it fills the
                // gap: for -123.5, "  -" at the mark becomes "   -", and the digits then follow
                // the sign directly.
                shown.back() = shown.size() >= 2 ? shown[shown.size() - 2] : ' ';
                shown += '-';
            } else {
                // A blank or an asterisk is repeated, so an overflowed 999,999.999 has 3 + 1 + 3 =
                // 7 asterisks before its comma.
                shown += previous;
            }
        }
    }
    return shown;
}

}  // namespace

class TestCellPicture : public QObject {
    Q_OBJECT
private slots:
    void showAndReadBack_data()
    {
        // The number of a GridColumn: the rows use 1 for the entry number, 2 to 7 for character
        // columns and 8 upwards for measurements.
        QTest::addColumn<int>("column");
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<FieldValue>("givesBack");

        const QString stars = QStringLiteral("*******,***");
        // Measurements
        QTest::newRow("1234.5") << 8 << num(1234.5) << "  1.234,500" << num(1234.5);
        QTest::newRow("0") << 9 << num(0) << "      0,000" << num(0);
        // The cell gives back the rounded number it shows, not the one put in.
        QTest::newRow("12.3456 rounds") << 10 << num(12.3456) << "     12,346" << num(12.346);
        QTest::newRow("-12.5") << 11 << num(-12.5) << "    -12,500" << num(-12.5);
        QTest::newRow("-1234.5") << 12 << num(-1234.5) << " -1.234,500" << num(-1234.5);
        QTest::newRow("999999.999 fits") << 13 << num(999999.999) << "999.999,999" << num(999999.999);
        QTest::newRow("-99999.999 fits") << 14 << num(-99999.999) << "-99.999,999" << num(-99999.999);
        QTest::newRow("0.5") << 16 << num(0.5) << "      0,500" << num(0.5);
        // The sign moves past a group mark to stay next to its first digit.
        QTest::newRow("-123.5 sign over group mark") << 8 << num(-123.5) << "   -123,500" << num(-123.5);
        QTest::newRow("-1.5") << 8 << num(-1.5) << "     -1,500" << num(-1.5);
        // Halves go away from zero, judged on the decimal the double stands for.
        QTest::newRow("2.0005 up") << 8 << num(2.0005) << "      2,001" << num(2.001);
        QTest::newRow("-2.0005 down") << 8 << num(-2.0005) << "     -2,001" << num(-2.001);
        QTest::newRow("2.00049 stays") << 8 << num(2.00049) << "      2,000" << num(2);
        QTest::newRow("-0.0004 shows no sign") << 8 << num(-0.0004) << "      0,000" << num(0);
        // Asterisks read back as the number they stand for, which the grid keeps.
        QTest::newRow("1000000 overflows") << 8 << num(1000000) << stars << num(1000000);
        QTest::newRow("-100000 overflows") << 8 << num(-100000) << stars << num(-100000);
        // Rounding to thousandths makes this 1000000.000, one character too long. The number given
        // back is still the unrounded one.
        QTest::newRow("999999.9995 rounds over") << 8 << num(999999.9995) << stars << num(999999.9995);
        // No number at all: the asterisks are all there is.
        QTest::newRow("NaN") << 8 << num(std::nan("")) << stars << FieldValue::text(stars.toStdString());
        QTest::newRow("infinity") << 8 << num(std::numeric_limits<double>::infinity()) << stars
                                  << FieldValue::text(stars.toStdString());

        // Entry number
        QTest::newRow("12345") << 1 << num(12345) << "     12.345" << num(12345);
        QTest::newRow("7") << 1 << num(7) << "          7" << num(7);
        QTest::newRow("1234567") << 1 << num(1234567) << "  1.234.567" << num(1234567);
        QTest::newRow("999999999") << 1 << num(999999999) << "999.999.999" << num(999999999);
        QTest::newRow("1000000000 overflows") << 1 << num(1000000000) << "***********" << num(1000000000);
        QTest::newRow("-123456 sign over group mark") << 1 << num(-123456) << "   -123.456" << num(-123456);
        QTest::newRow("2.5 rounds to 3") << 1 << num(2.5) << "          3" << num(3);

        // Character columns
        QTest::newRow("time cut") << 3 << txt("08:30:15") << "08:30" << txt("08:30");
        QTest::newRow("empty date text") << 2 << txt("  /  /    ") << "  /  /" << txt("  /  /");
        QTest::newRow("date text") << 2 << txt("06/06/2019") << "06/06/2019" << txt("06/06/2019");
        QTest::newRow("long user") << 4 << txt("ABCDEFGHIJKLMNOPQRS") << "ABCDEFGHIJKLMNO" << txt("ABCDEFGHIJKLMNO");
        QTest::newRow("padded code") << 5 << txt("ABC1234  ") << "ABC1234" << txt("ABC1234");
        QTest::newRow("leading blanks kept") << 3 << txt("  leading") << "  lea" << txt("  lea");
        QTest::newRow("cut counts characters, not bytes") << 6 << txt("ñáéíó") << QStringLiteral("ñáé") << txt("ñáé");
        QTest::newRow("blank after the cut goes") << 6 << txt("AB CD") << "AB" << txt("AB");
        // As FieldGet fills a utf8mb4 column: four bytes of width per character.
        QTest::newRow("filled far past its text") << 7 << FieldValue::text("Pintura látex" + std::string(227, ' '))
                                                  << QStringLiteral("Pintura látex") << txt("Pintura látex");
        QTest::newRow("blanks inside stay")
            << 4 << FieldValue::text("AB        C" + std::string(13, ' ')) << "AB        C" << txt("AB        C");
        // The cut falls among the ten blanks, and blanks left at the end are dropped, so neither
        // they nor the D beyond are shown.
        QTest::newRow("cut inside a run of blanks")
            << 5 << FieldValue::text("ABC" + std::string(10, ' ') + "D") << "ABC" << txt("ABC");
        QTest::newRow("cut after many-byte characters, blanks beyond")
            << 6 << FieldValue::text("ñá é" + std::string(9, ' ')) << QStringLiteral("ñá") << txt("ñá");

        // Values of another kind than the column expects
        QTest::newRow("number in a character column") << 6 << num(12) << "XXX" << txt("XXX");
        QTest::newRow("date in a character column")
            << 6 << FieldValue::date({2019, 6, 6}) << "06/06/2019" << txt("06/06/2019");
        QTest::newRow("none in a character column") << 4 << FieldValue() << "" << txt("");
        QTest::newRow("logical in a character column")
            << 6 << FieldValue::logical(true) << QStringLiteral("Sí") << FieldValue::text("Sí");
        QTest::newRow("numeric text in a numeric column") << 8 << txt(" 12.5 ") << "     12,500" << num(12.5);
        QTest::newRow("other text in a numeric column") << 8 << txt("n/a") << "n/a" << txt("n/a");
        // Texts that only look like a picture stay texts: no digit is dropped or moved.
        QTest::newRow("decimal comma text") << 8 << txt("100,25") << "100,25" << txt("100,25");
        QTest::newRow("grouped text") << 8 << txt("12 345") << "12 345" << txt("12 345");
        QTest::newRow("a number too large for a double stays text") << 8 << txt("1e400") << "1e400" << txt("1e400");
        // Unlike 1e400 this text is read as a number, so it follows the overflow rule: asterisks
        // shown, the number given back.
        QTest::newRow("a large one that a double holds") << 8 << txt("1e300") << stars << num(1e300);
        // The cut comes at 11 characters, the length of 999,999.999.
        QTest::newRow("long text in a numeric column is cut")
            << 8 << txt("not a number at all") << "not a numbe" << txt("not a numbe");
        QTest::newRow("date in a numeric column")
            << 9 << FieldValue::date({2019, 6, 6}) << "06/06/2019" << txt("06/06/2019");
        // A NULL measurement: an empty cell that gives nothing back, not a measured 0.
        QTest::newRow("none in a numeric column") << 8 << FieldValue() << "" << FieldValue();
        QTest::newRow("logical in a numeric column") << 8 << FieldValue::logical(true) << "      1,000" << num(1);
    }
    void showAndReadBack()
    {
        QFETCH(int, column);
        QFETCH(FieldValue, value);
        QFETCH(QString, shown);
        QFETCH(FieldValue, givesBack);
        std::string text;
        // The buffer is declared outside the call so that it is still alive when cell.text is
        // read.
        const Cell cell = showCell(static_cast<GridColumn>(column), value, text);
        QCOMPARE(QString::fromStdString(std::string(cell.text)), shown);
        QCOMPARE(cellValue(cell), givesBack);
    }

    // Every length of number, both signs, the edges of each group and of overflow.
    void numbersAgreeWithTheTemplateWalk_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("mask");
        // Must equal the number of 9s after the mask's point, since the test divides the units by
        // this power of ten.
        QTest::addColumn<int>("decimals");
        QTest::newRow("entry number") << 1 << "999,999,999" << 0;
        QTest::newRow("measurement") << 8 << "999,999.999" << 3;
    }
    void numbersAgreeWithTheTemplateWalk()
    {
        QFETCH(int, column);
        QFETCH(QString, mask);
        QFETCH(int, decimals);
        // Five values around each power of ten from 1 to 10^11. In both templates positive numbers
        // overflow from 10^9 units and negative ones, which need a place for the sign, from 10^8,
        // so both edges are met. Starting at 1 keeps power - 1 from wrapping below zero.
        std::vector<std::uint64_t> units;
        for (std::uint64_t power = 1; power <= 100000000000ULL; power *= 10)
            for (std::uint64_t near : {power - 1, power, power + 1, 2 * power, 5 * power - 1})
                units.push_back(near);
        // A fixed start gives the same numbers on every run, so a failure can be repeated. The
        // unsigned multiplication is meant to wrap.
        std::uint64_t state = 99;
        for (int n = 0; n < 20000; ++n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The limit goes through 2^1 to 2^40 in turn, so short numbers come up as often as
            // long ones; a single large limit would give almost only long ones. The shift drops
            // the low bits, which vary least in such a sequence, and leaves 44, enough for the
            // largest limit.
            units.push_back((state >> 20) % (std::uint64_t(1) << (n % 40 + 1)));
        }
        const std::string template_ = mask.toStdString();
        for (const std::uint64_t u : units)
            for (const bool negative : {false, true}) {
                // The units stay far below 2^53, so the conversion to double is exact: 1234500
                // units at 3 decimals give 1234.5.
                const double value = (negative ? -1.0 : 1.0) * static_cast<double>(u) / std::pow(10.0, decimals);
                std::string expected = walkedPicture(u, negative, template_);
                while (!expected.empty() && expected.back() == ' ')
                    expected.pop_back();
                std::string text;
                // An overflowed cell keeps its number although asterisks cannot be read back, so
                // only its text is compared.
                const Cell cell = showCell(static_cast<GridColumn>(column), num(value), text);
                const std::string shown(cell.text);
                // What a cell gives back is its picture read back, wherever it is worked out.
                if (!cell.overflows() && cell.number != pictureNumber(shown))
                    QFAIL(qPrintable(QStringLiteral("%1 gives back %2").arg(value).arg(cell.number)));
                // QFAIL leaves the function, so the first number that disagrees ends the row and
                // is the one reported.
                if (shown != expected)
                    QFAIL(qPrintable(QStringLiteral("%1: \"%2\", walk \"%3\"")
                                         .arg(value, 0, 'f', decimals)
                                         .arg(QString::fromStdString(shown), QString::fromStdString(expected))));
            }
    }
};

// Runs without creating an application object, so tests added here cannot rely on widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestCellPicture)
#include "test_cellpicture.moc"
