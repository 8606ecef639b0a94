#include "cellpicture.h"
#include "fieldvalue_testing.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

FieldValue num(double v) { return FieldValue::number(v); }
FieldValue txt(const char* s) { return FieldValue::text(s); }

} // namespace

class TestCellPicture : public QObject {
    Q_OBJECT
private slots:
    void showAndReadBack_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<FieldValue>("readBack");

        const QString stars = QStringLiteral("*******,***");
        // Measurements
        QTest::newRow("1234.5") << 8 << num(1234.5) << "  1.234,500" << num(1234.5);
        QTest::newRow("0") << 9 << num(0) << "      0,000" << num(0);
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
        // Asterisks read back as the text: the value cannot be rebuilt from them.
        QTest::newRow("1000000 overflows") << 8 << num(1000000) << stars << FieldValue::text(stars.toStdString());
        QTest::newRow("-100000 overflows") << 8 << num(-100000) << stars << FieldValue::text(stars.toStdString());
        QTest::newRow("999999.9995 rounds over") << 8 << num(999999.9995) << stars << FieldValue::text(stars.toStdString());
        QTest::newRow("NaN") << 8 << num(std::nan("")) << stars << FieldValue::text(stars.toStdString());
        QTest::newRow("infinity") << 8 << num(std::numeric_limits<double>::infinity()) << stars
                                  << FieldValue::text(stars.toStdString());

        // Entry number
        QTest::newRow("12345") << 1 << num(12345) << "     12.345" << num(12345);
        QTest::newRow("7") << 1 << num(7) << "          7" << num(7);
        QTest::newRow("1234567") << 1 << num(1234567) << "  1.234.567" << num(1234567);
        QTest::newRow("999999999") << 1 << num(999999999) << "999.999.999" << num(999999999);
        QTest::newRow("1000000000 overflows") << 1 << num(1000000000) << "***********" << txt("***********");
        QTest::newRow("-123456 sign over group mark") << 1 << num(-123456) << "   -123.456" << num(-123456);
        QTest::newRow("2.5 rounds to 3") << 1 << num(2.5) << "          3" << num(3);

        // Character columns
        QTest::newRow("time cut") << 3 << txt("08:30:15") << "08:30" << txt("08:30");
        QTest::newRow("empty date text") << 2 << txt("  /  /    ") << "  /  /" << txt("  /  /");
        QTest::newRow("date text") << 2 << txt("06/06/2019") << "06/06/2019" << txt("06/06/2019");
        QTest::newRow("long user") << 4 << txt("ABCDEFGHIJKLMNOPQRS") << "ABCDEFGHIJKLMNO" << txt("ABCDEFGHIJKLMNO");
        QTest::newRow("padded code") << 5 << txt("ABC1234  ") << "ABC1234" << txt("ABC1234");
        QTest::newRow("leading blanks kept") << 3 << txt("  leading") << "  lea" << txt("  lea");
        QTest::newRow("cut counts characters, not bytes")
            << 6 << txt("ñáéíó") << QStringLiteral("ñáé") << txt("ñáé");
        QTest::newRow("blank after the cut goes") << 6 << txt("AB CD") << "AB" << txt("AB");

        // Values of another kind than the column expects
        QTest::newRow("number in a character column") << 6 << num(12) << "XXX" << txt("XXX");
        QTest::newRow("date in a character column") << 6 << FieldValue::date({2019, 6, 6}) << "06/06/2019"
                                                    << txt("06/06/2019");
        QTest::newRow("none in a character column") << 4 << FieldValue() << "" << txt("");
        QTest::newRow("logical in a character column") << 6 << FieldValue::logical(true) << QStringLiteral("Sí")
                                                       << FieldValue::text("Sí");
        QTest::newRow("numeric text in a numeric column") << 8 << txt(" 12.5 ") << "     12,500" << num(12.5);
        QTest::newRow("other text in a numeric column") << 8 << txt("n/a") << "n/a" << txt("n/a");
        QTest::newRow("long text in a numeric column is cut")
            << 8 << txt("not a number at all") << "not a numbe" << txt("not a numbe");
        QTest::newRow("date in a numeric column") << 9 << FieldValue::date({2019, 6, 6}) << "06/06/2019"
                                                  << txt("06/06/2019");
        QTest::newRow("none in a numeric column") << 8 << FieldValue() << "" << num(0);
        QTest::newRow("logical in a numeric column") << 8 << FieldValue::logical(true) << "      1,000" << num(1);
    }
    void showAndReadBack()
    {
        QFETCH(int, column);
        QFETCH(FieldValue, value);
        QFETCH(QString, shown);
        QFETCH(FieldValue, readBack);
        const std::string text = cellText(static_cast<GridColumn>(column), value);
        QCOMPARE(QString::fromStdString(text), shown);
        QCOMPARE(cellValue(static_cast<GridColumn>(column), text), readBack);
    }

    // Texts as the grid holds them after trailing blanks went, and texts only the
    // read-back sees.
    void readBackOnly_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<FieldValue>("value");
        QTest::newRow("six blanks and 0,500") << 8 << "      0,500" << num(0.5);
        QTest::newRow("empty measurement") << 8 << "" << num(0);
        QTest::newRow("characters beyond the template kept") << 8 << "      1,50012" << num(1.50012);
        QTest::newRow("date column gives the text") << 2 << "06/06/2019" << txt("06/06/2019");
    }
    void readBackOnly()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(FieldValue, value);
        QCOMPARE(cellValue(static_cast<GridColumn>(column), text.toStdString()), value);
    }
};

QTEST_APPLESS_MAIN(TestCellPicture)
#include "test_cellpicture.moc"
