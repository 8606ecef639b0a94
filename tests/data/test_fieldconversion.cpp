#include "data/fieldconversion.h"
#include "data/resultrow.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/spanishlocale.h"

#include <QTest>

#include <charconv>
#include <clocale>

using namespace std::string_literals;

// Qt finds the tests through the private slots. A `_data` slot must keep the exact name of its
// partner plus the suffix, or the partner runs without its rows.
class TestFieldConversion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsNumbers_data();
    void readsNumbers();
    void readsDecimalsAsFromCharsDoes();
    void readsDates_data();
    void readsDates();
    void classifiesTypeCodes_data();
    void classifiesTypeCodes();
    void convertsByClass_data();
    void convertsByClass();
    void characterTextsTakeTheirWidth_data();
    void characterTextsTakeTheirWidth();
    void fieldGetFindsByName_data();
    void fieldGetFindsByName();
};

// A Spanish locale writes the decimal point as a comma; the server never does.
void TestFieldConversion::initTestCase() { QVERIFY2(std::setlocale(LC_ALL, kSpanishLocale), kSpanishLocaleMissing); }

void TestFieldConversion::readsNumbers_data()
{
    // The column type must match the `QFETCH` type exactly. The texts below are therefore wrapped
    // in `QByteArray`, since Qt would store a bare literal as a `QString`.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("decimal") << QByteArray("12.50") << 12.5;
    QTest::newRow("negative integer") << QByteArray("-3") << -3.0;
    QTest::newRow("plus sign") << QByteArray("+4.25") << 4.25;
    // Leading blanks and a plus sign are accepted here, though `std::from_chars` takes neither.
    QTest::newRow("leading blanks") << QByteArray(" \t\r\n7") << 7.0;
    QTest::newRow("point first") << QByteArray(".5") << 0.5;
    QTest::newRow("stops at a second point") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("stops at a letter") << QByteArray("12abc") << 12.0;
    // Under the Spanish locale `strtod` would read this as 1.5. The expected 1.0 shows that the
    // comma ends the number.
    QTest::newRow("stops at a comma") << QByteArray("1,5") << 1.0;
    QTest::newRow("exponent") << QByteArray("1e-5") << 1e-5;
    QTest::newRow("signed exponent, capital E") << QByteArray("-2.5E3") << -2500.0;
    QTest::newRow("large exponent") << QByteArray("1.5e300") << 1.5e300;
    // An e with no digits after it is not an exponent, so the value is what stood before it.
    QTest::newRow("e without digits") << QByteArray("4e") << 4.0;
    // Without the point the digits are 123456789012345, below 2^53, so a double holds them
    // exactly. Those of the next row, 12345678901234567, exceed 2^53 and can't all be kept.
    QTest::newRow("fifteen digits") << QByteArray("-123456789012.345") << -123456789012.345;
    QTest::newRow("sixteen digits") << QByteArray("1234567890123.4567") << 1234567890123.4567;
    // This is 2^53 + 1, halfway between two doubles. Rounding to even gives 9007199254740992.
    QTest::newRow("more digits than a double holds") << QByteArray("9007199254740993") << 9007199254740992.0;
    // From here on no number can be read, or only a leading zero, and the result is 0 rather than
    // an error.
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << 0.0;
    QTest::newRow("blank after sign") << QByteArray("- 5") << 0.0;
    QTest::newRow("letters") << QByteArray("abc") << 0.0;
    QTest::newRow("inf is no number") << QByteArray("inf") << 0.0;
    QTest::newRow("nan is no number") << QByteArray("nan") << 0.0;
    // `strtod` would read 26 here. The expected 0 comes from stopping at the x.
    QTest::newRow("hex is no number") << QByteArray("0x1A") << 0.0;
}

void TestFieldConversion::readsNumbers()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    QCOMPARE(readNumber(std::string_view(text.constData(), text.size())), expected);
}

void TestFieldConversion::readsDates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<FieldValue>("expected");

    const auto date = [](int y, int m, int d) { return FieldValue::date(Date{y, m, d}); };
    // An impossible date must become the empty date. It must not roll over, as 30 February would
    // into March.
    const FieldValue empty = FieldValue::date(Date::empty());
    QTest::newRow("leap day") << QByteArray("2020-02-29") << date(2020, 2, 29);
    QTest::newRow("leap day of a 400th year") << QByteArray("2000-02-29") << date(2000, 2, 29);
    QTest::newRow("no leap day in a 100th year") << QByteArray("1900-02-29") << empty;
    QTest::newRow("no leap day") << QByteArray("2019-02-29") << empty;
    QTest::newRow("30 February") << QByteArray("2019-02-30") << empty;
    QTest::newRow("31 April") << QByteArray("2021-04-31") << empty;
    QTest::newRow("month 13") << QByteArray("2021-13-01") << empty;
    QTest::newRow("zero date") << QByteArray("0000-00-00") << empty;
    QTest::newRow("zero day") << QByteArray("2021-05-00") << empty;
    // Year 0 counts as a real year when month and day are valid, so only the zero month and day
    // make `0000-00-00` empty.
    QTest::newRow("year 0") << QByteArray("0000-01-01") << date(0, 1, 1);
    QTest::newRow("last day") << QByteArray("9999-12-31") << date(9999, 12, 31);
    QTest::newRow("empty") << QByteArray("") << empty;
    QTest::newRow("not a date") << QByteArray("abcd-ef-gh") << empty;
}

void TestFieldConversion::readsDates()
{
    QFETCH(QByteArray, text);
    QFETCH(FieldValue, expected);
    QCOMPARE(FieldValue::date(readDate(std::string_view(text.constData(), text.size()))), expected);
}

void TestFieldConversion::classifiesTypeCodes_data()
{
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<char>("letter");

    // Neighbouring codes can differ in class: 250 and 252 give M while 251 gives U. A test on a
    // range of codes would break these rows.
    const struct {
        int code;
        char letter;
        const char* name;
    } cases[] = {
        {1, 'L', "TINY"},   {2, 'N', "SHORT"},         {3, 'N', "LONG"},        {8, 'N', "LONGLONG"},
        {9, 'N', "INT24"},  {4, 'N', "FLOAT"},         {5, 'N', "DOUBLE"},      {246, 'N', "NEWDECIMAL"},
        {10, 'D', "DATE"},  {253, 'C', "VAR_STRING"},  {254, 'C', "STRING"},    {12, 'C', "DATETIME"},
        {252, 'M', "BLOB"}, {250, 'M', "MEDIUM_BLOB"}, {0, 'U', "old DECIMAL"}, {7, 'U', "TIMESTAMP"},
        {11, 'U', "TIME"},  {13, 'U', "YEAR"},         {251, 'U', "LONG_BLOB"}, {15, 'U', "VARCHAR"},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << c.code << c.letter;
}

void TestFieldConversion::classifiesTypeCodes()
{
    QFETCH(int, typeCode);
    QFETCH(char, letter);
    QCOMPARE(static_cast<char>(typeLetterOf(typeCode)), letter);
}

void TestFieldConversion::convertsByClass_data()
{
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<FieldValue>("expected");

    QTest::newRow("TINY 5") << 1 << QByteArray("5") << FieldValue::logical(true);
    QTest::newRow("TINY -1") << 1 << QByteArray("-1") << FieldValue::logical(true);
    QTest::newRow("TINY 0") << 1 << QByteArray("0") << FieldValue::logical(false);
    // An empty value still takes the type of its column: false, 0 or the empty date, not an empty
    // text.
    QTest::newRow("TINY empty") << 1 << QByteArray() << FieldValue::logical(false);
    QTest::newRow("LONG empty") << 3 << QByteArray() << FieldValue::number(0);
    QTest::newRow("DATE empty") << 10 << QByteArray() << FieldValue::date(Date::empty());
    QTest::newRow("DATETIME stays text") << 12 << QByteArray("2021-03-04 05:06:07")
                                         << FieldValue::text("2021-03-04 05:06:07");
    // The length 3 is needed because `QByteArray` would otherwise stop at the zero byte. The `s`
    // suffix keeps that byte in the expected string.
    QTest::newRow("zero byte kept") << 252 << QByteArray("A\0B", 3) << FieldValue::text("A\0B"s);
    QTest::newRow("TIME as text") << 11 << QByteArray("08:30:00") << FieldValue::text("08:30:00");
}

void TestFieldConversion::convertsByClass()
{
    QFETCH(int, typeCode);
    QFETCH(QByteArray, raw);
    QFETCH(FieldValue, expected);
    QCOMPARE(fieldValueOf(typeCode, std::string_view(raw.constData(), raw.size())), expected);
}

// A "C" text is filled with blanks to its column's width in characters, or cut to it,
// whatever the bytes its characters take.
void TestFieldConversion::characterTextsTakeTheirWidth_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("filled") << QByteArray("AB") << QByteArray("AB   ");
    // In UTF-8 these two letters take four bytes. Three blanks are still added to reach five
    // characters, where counting bytes would add one.
    QTest::newRow("many-byte characters count once") << QByteArray("ñá") << QByteArray("ñá   ");
    QTest::newRow("exactly the width") << QByteArray("ABCDE") << QByteArray("ABCDE");
    QTest::newRow("a wider text is cut") << QByteArray("ABCDEFG") << QByteArray("ABCDE");
    QTest::newRow("cut between characters") << QByteArray("ñáéíóú") << QByteArray("ñáéíó");
    QTest::newRow("empty") << QByteArray() << QByteArray("     ");
}

void TestFieldConversion::characterTextsTakeTheirWidth()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, expected);
    QCOMPARE(filledText(raw.toStdString(), 5), FieldValue::text(expected.toStdString()));
}

// Names alike at their ends, a repeated name, short names: each finds the first column
// whose whole name matches, in any case.
void TestFieldConversion::fieldGetFindsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");  // the column's position, -1 for none
    QTest::newRow("exact") << "medicion_1" << 0;
    QTest::newRow("upper case") << "MEDICION_2" << 1;
    QTest::newRow("mixed case") << "Medicion_1" << 0;
    // As long as `medicion_1`, with the same start and end, so comparing length and ends alone
    // would wrongly match.
    QTest::newRow("same ends, other middle") << "mediXXon_1" << -1;
    QTest::newRow("ends like a column") << "medn_1" << -1;
    QTest::newRow("repeated name: the first") << "dup" << 3;
    QTest::newRow("short") << "id" << 5;
    QTest::newRow("short, other case") << "ID" << 5;
    QTest::newRow("one letter") << "x" << 6;
    QTest::newRow("symbol") << "a[b" << 7;
    // `[` is 0x5B and `{` is 0x7B, differing only in the bit that separates upper from lower case.
    // Ignoring that bit for symbols as well as letters would match them.
    QTest::newRow("symbol one bit away") << "a{b" << -1;
    QTest::newRow("prefix of a name") << "medicion_" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestFieldConversion::fieldGetFindsByName()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    std::vector<ColumnDescriptor> columns;
    // The order fixes the expected positions: `dup` is 3 and `DUP` is 4, so a search for `dup`
    // must stop at the first.
    for (const char* n : {"medicion_1", "medicion_2", "mediaion_1", "dup", "DUP", "id", "x", "a[b"})
        columns.emplace_back().name = n;
    QCOMPARE(columnIndexOf(columns, name.toStdString()), expected);
}

// Every value of a DECIMAL(12,3) column, and shorter ones, must come out as the
// correctly rounded double; a sample spread over the range stands for them.
void TestFieldConversion::readsDecimalsAsFromCharsDoes()
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::uint64_t state = 12345;
    for (int n = 0; n < 200000; ++n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The remainder keeps at most twelve digits; with three decimals the largest value is
        // 999999999.999.
        const std::uint64_t units = (state >> 11) % 1000000000000ULL;
        const int decimals = static_cast<int>(state % 4);
        std::string text = std::to_string(units);
        if (decimals > 0) {
            // Zeros in front leave a digit before the point. Units 7 with 3 decimals gets three
            // zeros, `0007`, and then the point, `0.007`.
            text.insert(0, static_cast<std::size_t>(std::max(0, decimals + 1 - static_cast<int>(text.size()))), '0');
            text.insert(text.size() - static_cast<std::size_t>(decimals), ".");
        }
        if (state & 0x10)
            text.insert(0, "-");
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        // The comparison is exact, where `QCOMPARE` on doubles allows a small relative difference.
        // An error in the last bit fails here, and the message shows the text that caused it.
        if (readNumber(text) != expected)
            QFAIL(qPrintable(QString::fromStdString(text)));
    }
}

// Guiless means a `QCoreApplication`, so no display is needed. The moc include below is required
// because a class with `Q_OBJECT` is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFieldConversion)
#include "test_fieldconversion.moc"
