/*
 * Checks the text helpers table by table: dates as text and digits, trimming, blank values and
 * grouped counts. For each test, Qt Test first calls the slot ending in `_data`, which fills a
 * table, and then runs the slot of the same name once per row. The rows pass plain values by
 * column name and share nothing through the class, so a failing row does not disturb the others.
 */
#include "common/texthelpers.h"

#include <QTest>

class TestTextHelpers : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::newRow("6 June 2019") << 2019 << 6 << 6 << "06/06/2019"
                                     << "20190606";
        QTest::newRow("5 March 2019") << 2019 << 3 << 5 << "05/03/2019"
                                      << "20190305";
        // The year is padded to four digits, 7 to 0007, so both forms keep their fixed widths of
        // ten and eight.
        QTest::newRow("year 7") << 7 << 12 << 31 << "31/12/0007"
                                << "00071231";
        // A date of zeros gives blanks in place of digits; the slashes stay in the first form.
        QTest::newRow("empty date") << 0 << 0 << 0 << "  /  /    "
                                    << "        ";
    }
    void dates()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const Date d{year, month, day};
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(QString::fromStdString(DateToText(d)), text);
        QCOMPARE(QString::fromStdString(DateToDigits(d)), digits);
    }

    void trimBlanks_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("spaces both sides") << "  ABC1234  "
                                           << "ABC1234";
        QTest::newRow("leading tab, CR, LF") << "\t\r\n ABC"
                                             << "ABC";
        // Only spaces go from the end: a trailing tab stays.
        QTest::newRow("trailing tab kept") << "ABC\t "
                                           << "ABC\t";
        QTest::newRow("inner blanks kept") << " A B "
                                           << "A B";
        // The tab goes with the leading blanks; trimming from the end alone would stop at it.
        QTest::newRow("only blanks") << " \t "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trimBlanks()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(QString::fromStdString(TrimBlanks(in.toStdString())), out);
    }

    void isBlankValue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("blank");
        // Names, flags and the values in isBlankValue() are matched by position: a new case goes
        // at the same place in the three arrays, and the bound of 10 below grows with it.
        const char* names[] = {"none",   "empty text", "blank text", "text",  "zero",
                               "number", "empty date", "date",       "false", "true"};
        const bool blank[] = {true, true, true, false, true, false, true, false, true, false};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(names[i]) << i << blank[i];
    }
    void isBlankValue()
    {
        // Zero and false count as blank, but -0.001 does not: a number is not rounded before the
        // test.
        const FieldValue values[] = {FieldValue(),
                                     FieldValue::text(""),
                                     FieldValue::text(" \t\r\n "),
                                     FieldValue::text("  x"),
                                     FieldValue::number(0),
                                     FieldValue::number(-0.001),
                                     FieldValue::date(Date::empty()),
                                     FieldValue::date({2020, 2, 29}),
                                     FieldValue::logical(false),
                                     FieldValue::logical(true)};
        QFETCH(int, index);
        QFETCH(bool, blank);
        QCOMPARE(IsBlankValue(values[index]), blank);
    }

    // Counts in messages group every three digits, as Qt's Spanish locale does not for
    // a number of five to seven digits.
    void groupedCounts_data()
    {
        QTest::addColumn<qlonglong>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 digits") << 571LL << "571";
        QTest::newRow("4 digits") << 8571LL << "8.571";
        QTest::newRow("7 digits") << 1048571LL << "1.048.571";
        QTest::newRow("10 digits") << 1234567890LL << "1.234.567.890";
        QTest::newRow("zero") << 0LL << "0";
        // The sign takes no place in the grouping: the seven digits after it split into 1, 048 and
        // 571.
        QTest::newRow("negative") << -1048571LL << "-1.048.571";
    }
    void groupedCounts()
    {
        QFETCH(qlonglong, n);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(groupedCount(n)), text);
    }
};

QTEST_APPLESS_MAIN(TestTextHelpers)
#include "test_texthelpers.moc"
