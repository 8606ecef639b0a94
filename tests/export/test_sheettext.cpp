#include "core/sheet/sheettext.h"
#include "core/sheet/xlsxtarget.h"

#include <QTest>

using namespace std::string_literals;

class TestSheetText : public QObject {
    Q_OBJECT
private slots:
    // What a workbook cell can hold: well-formed UTF-8 without the characters XML forbids,
    // at most 32 767 UTF-16 units.
    void workbookTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("held");
        QTest::newRow("plain") << QByteArray("Barniz marino") << QByteArray("Barniz marino");
        QTest::newRow("accents kept") << QByteArray("Ñandú") << QByteArray("Ñandú");
        QTest::newRow("tab, line feed, carriage return kept") << QByteArray("a\tb\nc\rd") << QByteArray("a\tb\nc\rd");
        // The length is given because the constructor would otherwise stop at the NUL and leave
        // just "a".
        QTest::newRow("NUL dropped") << QByteArray("a\0b", 3) << QByteArray("ab");
        // The literal is split so that "b" is not read as another hex digit of \x1f.
        QTest::newRow("other controls dropped") << QByteArray("a\x01\x1f"
                                                              "b")
                                                << QByteArray("ab");
        QTest::newRow("stray byte replaced") << QByteArray("a\xff"
                                                           "b")
                                             << QByteArray("a\xef\xbf\xbd"
                                                           "b");
        QTest::newRow("cut sequence replaced") << QByteArray("a\xc3") << QByteArray("a\xef\xbf\xbd");
        // Each rejected byte gets its own U+FFFD: two here, three for the surrogate below.
        QTest::newRow("overlong form replaced") << QByteArray("\xc0\xaf") << QByteArray("\xef\xbf\xbd\xef\xbf\xbd");
        QTest::newRow("surrogate replaced")
            << QByteArray("\xed\xa0\x80") << QByteArray("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
        QTest::newRow("U+FFFF dropped") << QByteArray("a\xef\xbf\xbf") << QByteArray("a");
        QTest::newRow("four-byte character kept") << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
        QTest::newRow("cut to the limit") << QByteArray(40000, 'x') << QByteArray(32767, 'x');
        // The last character needs two UTF-16 units: 32766 + 2 = 32768, one over the limit.
        QTest::newRow("a character past the limit goes whole")
            << QByteArray(32766, 'x') + "\xf0\x9f\x98\x80" << QByteArray(32766, 'x');
    }
    void workbookTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, held);
        std::string buffer;
        const std::string_view result = workbookText(std::string_view(text.constData(), text.size()), buffer);
        QCOMPARE(QByteArray(result.data(), static_cast<qsizetype>(result.size())), held);
    }

    // A literal "_xHHHH_" stays as typed once a spreadsheet reads the file.
    void xlsxLiterals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "lote_1"
                               << "lote_1";
        // Only the leading underscore is escaped, as _x005F_, so 7 units become 13.
        QTest::newRow("escape form") << "_x0041_"
                                     << "_x005F_x0041_";
        QTest::newRow("lower-case hex") << "a_x00e9_b"
                                        << "a_x005F_x00e9_b";
        QTest::newRow("not hex") << "_x00G1_"
                                 << "_x00G1_";
        QTest::newRow("too short") << "_x041_"
                                   << "_x041_";
        QTest::newRow("two in a row") << "_x0041__x0042_"
                                      << "_x005F_x0041__x005F_x0042_";
        // A cell's limit holds once escaped: 2520 escapes fill 32 760 units, and a 2521st
        // would not fit whole.
        QTest::newRow("escapes up to the limit")
            << QString("_x0041_").repeated(4681) << QString("_x005F_x0041_").repeated(2520);
        // 2520 × 13 + 6 = 32766 units; the last character needs two more, so it is left out whole.
        QTest::newRow("a four-byte character is not split at the limit")
            << QString("_x0041_").repeated(2520) + "abcdef\U0001F600"
            << QString("_x005F_x0041_").repeated(2520) + "abcdef";
    }
    void xlsxLiterals()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        std::string buffer;
        const std::string input = text.toStdString();
        const QString result = QString::fromStdString(std::string(xlsxLiteral(input, buffer)));
        // Sizes come first, so that a wrong cut shows as two numbers and not as two very long
        // strings.
        QCOMPARE(result.size(), stored.size());
        QCOMPARE(result, stored);
        // QString counts UTF-16 units, the same measure as the limit.
        QVERIFY(result.size() <= qsizetype(kMostCellCharacters));
    }
};

QTEST_APPLESS_MAIN(TestSheetText)
#include "test_sheettext.moc"
