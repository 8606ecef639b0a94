#include "sistemas/abm/flaggedsession.h"
#include "tests/support/closedport.h"
#include "tests/support/testdb.h"

#include <QTest>

// Start-up's flag and error text over the session's steps: the texts it shows in its
// boxes, and the flag that reading them clears.
class TestFlaggedSession : public QObject {
    Q_OBJECT

    static FlaggedSession connect(unsigned port, const std::string& password)
    {
        const testdb::ServerSettings settings = testdb::serverSettings();
        ConnectionOptions options;
        options.port = port;
        return FlaggedSession::New(settings.host, settings.user, password, options);
    }

private slots:
    void initTestCase() { TESTDB_REQUIRE_SERVER(); }

    void failedConnect_data()
    {
        const testdb::ServerSettings settings = testdb::serverSettings();
        QTest::addColumn<unsigned>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed port") << closedPort() << QString::fromStdString(settings.password) << "Can't connect";
        QTest::newRow("wrong password") << settings.port << QString::fromStdString(settings.password + "x")
                                        << "Access denied for user";
    }
    void failedConnect()
    {
        QFETCH(unsigned, port);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        FlaggedSession session = connect(port, password.toStdString());
        QVERIFY(session.NetErr());
        const QStringList lines = QString::fromStdString(session.Error()).split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("No connection to server"));
        QVERIFY2(lines[1].startsWith(reason), qPrintable(lines[1]));
        QVERIFY(!session.NetErr());

        // The program never gets this far, but a stray call must fail, not crash, and the
        // text still tells why there is no connection.
        QVERIFY(!session.SelectDB("tarvo"));
        QVERIFY(session.NetErr());
        QVERIFY(session.Error().starts_with("No connection to server\n"));
    }

    void selectDb_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("serverMessage");  // empty: selected
        QTest::newRow("the assays' database") << "tarvo"
                                              << "";
        QTest::newRow("missing database") << "no_existe"
                                          << "no_existe";
        QTest::newRow("no rights") << "mysql"
                                   << "Access denied";
    }
    void selectDb()
    {
        QFETCH(QString, database);
        QFETCH(QString, serverMessage);
        const testdb::ServerSettings settings = testdb::serverSettings();
        FlaggedSession session = connect(settings.port, settings.password);
        QVERIFY2(!session.NetErr(), session.Error().c_str());
        QCOMPARE(session.SelectDB(database.toStdString()), serverMessage.isEmpty());
        QCOMPARE(session.NetErr(), !serverMessage.isEmpty());
        const std::string error = session.Error();
        if (serverMessage.isEmpty())
            QCOMPARE(error, std::string());
        else
            QVERIFY2(QString::fromStdString(error).contains(serverMessage), error.c_str());
        QVERIFY(!session.NetErr());
    }
};

QTEST_GUILESS_MAIN(TestFlaggedSession)
#include "test_flaggedsession.moc"
