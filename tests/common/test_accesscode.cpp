#include "common/accesscode.h"

#include <QTest>

class TestAccessCode : public QObject {
    Q_OBJECT
private slots:
    void typedCodeAgainstItsHash_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the code") << "ABC1234" << true;
        QTest::newRow("lower case") << "abc1234" << false;
        QTest::newRow("one digit off") << "ABC1235" << false;
        QTest::newRow("longer") << "ABC12345" << false;
        QTest::newRow("prefix") << "ABC123" << false;
        QTest::newRow("empty") << "" << false;
    }
    void typedCodeAgainstItsHash()
    {
        static const Outcome<std::string, std::string> hashed = hashAccessCode("ABC1234");
        QVERIFY(hashed.ok());
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(accessCodeMatches(*hashed, typed.toStdString()), matches);
    }

    void onlyWellFormedCodesAreHashed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("lower case letters") << "abc1234";
        QTest::newRow("too short") << "AB1234";
        QTest::newRow("letters last") << "1234ABC";
        QTest::newRow("blank inside") << "ABC 234";
    }
    void onlyWellFormedCodesAreHashed()
    {
        QFETCH(QString, code);
        const Outcome<std::string, std::string> hashed = hashAccessCode(code.toStdString());
        QVERIFY(!hashed.ok());
        QVERIFY(!hashed.error().empty());
    }

    void aHashThatIsNoHashMatchesNothing()
    {
        // The two texts are equal, so a plain comparison would accept them; the stored one must be
        // a hash.
        QVERIFY(!accessCodeMatches("ABC1234", "ABC1234"));
        QVERIFY(!accessCodeMatches("", ""));
    }
};

QTEST_APPLESS_MAIN(TestAccessCode)
#include "test_accesscode.moc"
