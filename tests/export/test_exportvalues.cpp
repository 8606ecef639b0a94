/*
 * Runs four functions that depend on nothing but their arguments over tables of inputs and
 * expected results. Each _data function fills a table, and the test of the same name runs once per
 * row, fetching the columns by the names given there. No state is shared, so the order of the
 * tests does not matter.
 */
#include "columnfit.h"
#include "exportrange.h"
#include "failurecode.h"

#include <QTest>

// The pure parts of the export: failure texts, the settling of the arguments and the
// arithmetic behind fitted column widths.
class ExportValuesTest : public QObject {
    Q_OBJECT
private slots:
    void failureText_data();
    void failureText();
    void settleRange_data();
    void settleRange();
    void generalNumber_data();
    void generalNumber();
    void fittedWidth_data();
    void fittedWidth();
};

void ExportValuesTest::failureText_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    const std::pair<quint32, const char*> named[] = {
        {0x80004001, "E_NOTIMPL"},
        {0x8000FFFF, "E_UNEXPECTED"},
        {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
        {0x80020003, "DISP_E_MEMBERNOTFOUND"},
        {0x80020004, "DISP_E_PARAMNOTFOUND"},
        {0x80020005, "DISP_E_TYPEMISMATCH"},
        {0x80020006, "DISP_E_UNKNOWNNAME"},
        {0x80020007, "DISP_E_NONAMEDARGS"},
        {0x80020008, "DISP_E_BADVARTYPE"},
        {0x80020009, "DISP_E_EXCEPTION"},
        {0x8002000A, "DISP_E_OVERFLOW"},
        {0x8002000C, "DISP_E_UNKNOWNLCID"},
        {0x8002000E, "DISP_E_BADPARAMCOUNT"},
        {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
        {0x8004000E, "OLE_E_WRONGCOMPOBJ"},
        {0x80040151, "REGDB_E_WRITEREGDB"},
        {0x80040154, "REGDB_E_CLASSNOTREG"},
        {0x800401F3, "CO_E_CLASSSTRING"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "E_INVALIDARG"},
    };
    // The name serves both as the label of the row and as the expected text, so a failing row
    // names its code at once.
    for (const auto& [code, name] : named)
        QTest::newRow(name) << code << QString::fromLatin1(name);
    // Zero means no failure and gives an empty text, not "0x00000000".
    QTest::newRow("zero") << quint32(0) << QString();
    // Neighbours of named codes that have no name here.
    QTest::newRow("DISP_E_BADINDEX") << quint32(0x8002000B) << QStringLiteral("0x8002000b");
    QTest::newRow("DISP_E_ARRAYISLOCKED") << quint32(0x8002000D) << QStringLiteral("0x8002000d");
    QTest::newRow("E_FAIL") << quint32(0x80004005) << QStringLiteral("0x80004005");
    QTest::newRow("small") << quint32(1) << QStringLiteral("0x00000001");
    // The code has to be treated as unsigned: all bits set shows as eight f digits and not as -1.
    QTest::newRow("all bits") << quint32(0xFFFFFFFF) << QStringLiteral("0xffffffff");
}

void ExportValuesTest::failureText()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(errorText(code)), text);
}

// The rule behind the rows: a bound that is missing or out of range is replaced by its default,
// neither clamped nor refused. The defaults are the selected row, or row 1 without a selection,
// the last row, and columns 1 and 16. The first bound is settled before the last, which is then
// measured against it.
void ExportValuesTest::settleRange_data()
{
    QTest::addColumn<ToExcelArguments>("arguments");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<ExportRange>("expected");

    // An argument left out is nullopt, which is different from a given 0: the first takes the
    // default for being absent, the second for being out of range.
    const auto args = [](std::optional<QString> title, std::optional<int> r1, std::optional<int> r2,
                         std::optional<int> c1, std::optional<int> c2) {
        return ToExcelArguments{std::move(title), r1, r2, c1, c2};
    };
    const auto range = [](QString title, int r1, int r2, int c1, int c2) { return ExportRange{title, r1, r2, c1, c2}; };
    const auto none = std::nullopt;

    // Last row 0 below first row 1 is how an empty range is expressed; a loop from first to last
    // then does nothing.
    QTest::newRow("empty grid") << ToExcelArguments{} << 0 << 0 << range("", 1, 0, 1, 16);
    QTest::newRow("no selection") << ToExcelArguments{} << 20 << 0 << range("", 1, 20, 1, 16);
    QTest::newRow("selected row 5") << ToExcelArguments{} << 20 << 5 << range("", 5, 20, 1, 16);
    QTest::newRow("all given") << args("T", 3, 7, 2, 9) << 20 << 5 << range("T", 3, 7, 2, 9);
    QTest::newRow("single row and column") << args(none, 20, 20, 16, 16) << 20 << 1 << range("", 20, 20, 16, 16);
    // The default is the selection and not row 1: with row 4 selected, a first row of 0 becomes 4.
    QTest::newRow("first row 0") << args(none, 0, none, none, none) << 20 << 4 << range("", 4, 20, 1, 16);
    // Clamping would give 20 here; the default gives 1.
    QTest::newRow("first row past end") << args(none, 21, none, none, none) << 20 << 0 << range("", 1, 20, 1, 16);
    QTest::newRow("last row below first") << args(none, 10, 9, none, none) << 20 << 0 << range("", 10, 20, 1, 16);
    QTest::newRow("last row past end") << args(none, 2, 21, none, none) << 20 << 0 << range("", 2, 20, 1, 16);
    // Row 3 would be valid by itself, but the first row has already become 5 through the
    // selection, so the last row falls back to 20.
    QTest::newRow("last row below selection") << args(none, none, 3, none, none) << 20 << 5
                                              << range("", 5, 20, 1, 16);
    QTest::newRow("first column 0") << args(none, none, none, 0, 5) << 1 << 1 << range("", 1, 1, 1, 5);
    QTest::newRow("first column 17") << args(none, none, none, 17, none) << 1 << 1 << range("", 1, 1, 1, 16);
    // Only the offending bound is replaced: 8 stays, and 7 becomes 16.
    QTest::newRow("last column below first") << args(none, none, none, 8, 7) << 1 << 1 << range("", 1, 1, 8, 16);
    QTest::newRow("last column 17") << args(none, none, none, 3, 17) << 1 << 1 << range("", 1, 1, 3, 16);
    QTest::newRow("empty grid ignores rows") << args(none, 1, 1, none, none) << 0 << 0 << range("", 1, 0, 1, 16);
}

void ExportValuesTest::settleRange()
{
    QFETCH(ToExcelArguments, arguments);
    QFETCH(int, rowCount);
    QFETCH(int, selectedRow);
    QFETCH(ExportRange, expected);
    const ExportRange settled = settleExportRange(arguments, rowCount, selectedRow);
    // Field by field, so that a failure tells which bound was settled wrongly.
    QCOMPARE(settled.title, expected.title);
    QCOMPARE(settled.firstRow, expected.firstRow);
    QCOMPARE(settled.lastRow, expected.lastRow);
    QCOMPARE(settled.firstColumn, expected.firstColumn);
    QCOMPARE(settled.lastColumn, expected.lastColumn);
}

void ExportValuesTest::generalNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimals") << 1234.5 << "1234.5";
    QTest::newRow("three decimals") << 999999.999 << "999999.999";
    QTest::newRow("fraction") << 0.5 << "0.5";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("whole") << 12345.0 << "12345";
    QTest::newRow("zero") << 0.0 << "0";
    // As doubles, 0.1 + 0.2 gives 0.30000000000000004. The text must drop such noise and yet keep
    // all nine digits of 999999.999 above.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
}

void ExportValuesTest::generalNumber()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(generalNumberText(number)), text);
}

// The widths are in digits and include one pixel of room: (6 + 1) / 7 = 1 and (79 + 1) / 8 = 10.
// They come in steps of 1/256: (35 + 1) / 7 * 256 is 1316.57, which becomes 1317. The cap of 255
// is the widest column Excel allows.
void ExportValuesTest::fittedWidth_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("digit");
    QTest::addColumn<double>("width");
    QTest::newRow("one digit of room") << 6 << 7 << 1.0;
    QTest::newRow("five digits") << 35 << 7 << 1317.0 / 256;
    QTest::newRow("wider digits") << 79 << 8 << 10.0;
    QTest::newRow("capped") << 5000 << 7 << 255.0;
}

void ExportValuesTest::fittedWidth()
{
    QFETCH(int, pixels);
    QFETCH(int, digit);
    QFETCH(double, width);
    // Multiplied back, 1317 / 256 digits of 7 pixels are about 36.01 pixels, enough for the 35
    // asked for. Only a capped width may fall short, as 255 * 7 = 1785 does for 5000 pixels.
    const double fitted = fittedColumnWidth(pixels, digit);
    QCOMPARE(fitted, width);
    // Never narrower than the text, whatever the rounding.
    QVERIFY(fitted * digit >= pixels || fitted == 255.0);
}

// No window or font is needed, as the digit width is passed in as a number, so the test can run
// without a display.
QTEST_GUILESS_MAIN(ExportValuesTest)
#include "test_exportvalues.moc"
