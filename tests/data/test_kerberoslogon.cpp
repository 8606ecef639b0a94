#include "data/dbsession.h"
#include "tests/data/dbsessionfixture.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/kerberosrealm.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QTest>

#include <chrono>

Q_DECLARE_METATYPE(TlsMode)

// The session's Kerberos logon against the tests' realm: who the server takes each
// connection for, and the parts of connecting that a logon without a password must
// keep: TLS, the cancel's second connection, a reconnect, a list of servers.
class TestKerberosLogon : public QObject {
    Q_OBJECT

    KerberosRealm realm_;
    testdb::ServerSettings plain_;  // the suite's server, which has no GSSAPI

    ConnectionOptions options(TlsMode tls = TlsMode::Preferred) const
    {
        ConnectionOptions o;
        o.port = realm_.server().port;
        o.tls = tls;
        o.login = LoginMethod::Kerberos;
        return o;
    }
    // A password that would be refused, were it sent.
    static Secret wrongPassword() { return Secret(std::string("no-es-la-clave")); }
    Outcome<DbSession, SessionFailure> connectAs(const QString& user, const std::string& address = "127.0.0.1",
                                                 TlsMode tls = TlsMode::Preferred) const
    {
        realm_.enter(realm_.cache(user));
        return DbSession::connect(address, user.toStdString(), wrongPassword(), options(tls));
    }
    static QString value(DbSession& session, const std::string& sql)
    {
        const std::optional<ResultRow> row = testdb::query(session, sql).GetRow();
        // A text of the layer comes filled to its column's width.
        return row ? QString::fromUtf8(row->FieldGet("v").textOrEmpty()).trimmed() : QString();
    }

private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        plain_ = testdb::serverSettings();
        realm_ = KerberosRealm::read();
        KERBEROS_REQUIRE_REALM(realm_);
        realm_.serveTestHelpers();
    }

    // Each user is themselves on the server, with the role of the program's reads, in the
    // clear and over TLS alike.
    void eachUserIsThemselves_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<TlsMode>("tls");
        QTest::newRow("ana in the clear") << "ana" << TlsMode::Off;
        QTest::newRow("beto over TLS") << "beto" << TlsMode::Required;
    }
    void eachUserIsThemselves()
    {
        QFETCH(QString, user);
        QFETCH(TlsMode, tls);
        Outcome<DbSession, SessionFailure> connected = connectAs(user, "127.0.0.1", tls);
        QVERIFY2(connected, testdb::why(connected));
        DbSession& session = *connected;
        QCOMPARE(value(session, "SELECT CURRENT_USER() AS v"), user + "@127.0.0.1");
        QVERIFY(value(session, "SELECT USER() AS v").startsWith(user + "@"));
        QCOMPARE(value(session, "SELECT CURRENT_ROLE() AS v"), QStringLiteral("ensayos_lectura"));
        const QString cipher = value(session, "SELECT VARIABLE_VALUE AS v FROM information_schema.SESSION_STATUS "
                                              "WHERE VARIABLE_NAME = 'Ssl_cipher'");
        QCOMPARE(cipher.isEmpty(), tls == TlsMode::Off);
        QVERIFY(session.selectDatabase("tarvo"));
        QVERIFY(!value(session, "SELECT CAST(COUNT(*) AS CHAR) AS v FROM prodvtas").isEmpty());
    }

    // "Cancelar" ends the statement on the server through a second connection, which logs
    // on by Kerberos as the first did: the statement's own connection then goes on.
    void aCancelEndsTheStatementThroughAKerberosLogon()
    {
        Outcome<DbSession, SessionFailure> connected = connectAs(QStringLiteral("ana"));
        QVERIFY2(connected, testdb::why(connected));
        DbSession& session = *connected;
        QVERIFY(session.selectDatabase("tarvo"));
        const QString id = value(session, "SELECT CAST(CONNECTION_ID() AS CHAR) AS v");
        testdb::TableLock lock(QStringLiteral("prodvtas"));
        QVERIFY(lock.held());

        Cancellation cancellation;
        QElapsedTimer clock;
        clock.start();
        Outcome<QueryResult, SessionFailure> read = QueryResult();
        {
            const CancelLater cancel(cancellation, std::chrono::milliseconds(700));
            read = session.run("SELECT CAST(COUNT(*) AS CHAR) AS v FROM prodvtas", {}, &cancellation);
        }
        QVERIFY(!read);
        QCOMPARE(read.error().kind, SessionFailure::Kind::Cancelled);
        // A KILL QUERY that could not log on would leave the step to give up on the link
        // after its grace, and the next statement to a new connection.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        lock.release();
        QCOMPARE(value(session, "SELECT CAST(CONNECTION_ID() AS CHAR) AS v"), id);
    }

    // A lost link is logged on again by Kerberos; once the ticket is gone, the statement
    // fails for it, not as a lost link.
    void aLostLinkLogsOnAgain_data()
    {
        QTest::addColumn<bool>("ticketGone");
        QTest::newRow("the ticket still there") << false;
        QTest::newRow("the ticket gone meanwhile") << true;
    }
    void aLostLinkLogsOnAgain()
    {
        QFETCH(bool, ticketGone);
        Outcome<DbSession, SessionFailure> connected = connectAs(QStringLiteral("ana"));
        QVERIFY2(connected, testdb::why(connected));
        DbSession& session = *connected;
        const QString id = value(session, "SELECT CAST(CONNECTION_ID() AS CHAR) AS v");
        QCOMPARE(testdb::adminExec("KILL CONNECTION " + id), QString());
        if (ticketGone)
            realm_.enter(realm_.noTicket());
        Outcome<QueryResult, SessionFailure> read = session.run("SELECT CURRENT_USER() AS v");
        if (ticketGone) {
            QVERIFY(!read);
            QCOMPARE(read.error().kind, SessionFailure::Kind::SignOn);
            QCOMPARE(read.error().signOn, SignOnProblem::NoTicket);
            return;
        }
        QVERIFY2(read, testdb::why(read));
        QCOMPARE(QString::fromUtf8(read->GetRow()->FieldGet("v").textOrEmpty()).trimmed(),
                 QStringLiteral("ana@127.0.0.1"));
        QVERIFY(value(session, "SELECT CAST(CONNECTION_ID() AS CHAR) AS v") != id);
    }

    // A server of a list that takes no Kerberos logon is passed by for the next; a
    // missing ticket, which every server would meet, ends the list at the first that asks
    // for one, and is what the failure tells.
    void aListOfServers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("connects");
        QTest::newRow("past a server without GSSAPI") << "ana" << true;
        QTest::newRow("no ticket stops at the first") << "none" << false;
    }
    void aListOfServers()
    {
        QFETCH(QString, user);
        QFETCH(bool, connects);
        realm_.enter(user == "none" ? realm_.noTicket() : realm_.cache(user));
        const std::string list = "127.0.0.1:" + std::to_string(plain_.port) +
                                 ",127.0.0.1:" + std::to_string(realm_.server().port) +
                                 ",127.0.0.1:" + std::to_string(plain_.port);
        Outcome<DbSession, SessionFailure> connected = DbSession::connect(list, "ana", wrongPassword(), options());
        if (connects) {
            QVERIFY2(connected, testdb::why(connected));
            QCOMPARE(value(*connected, "SELECT CURRENT_USER() AS v"), QStringLiteral("ana@127.0.0.1"));
            return;
        }
        QVERIFY(!connected);
        QCOMPARE(connected.error().kind, SessionFailure::Kind::SignOn);
        QCOMPARE(connected.error().signOn, SignOnProblem::NoTicket);
        QCOMPARE(connected.error().account, std::string("ana"));
        // "No connection to server", the first server's line and the second's.
        QCOMPARE(QString::fromStdString(connected.error().text).count('\n'), 2);
    }
};

QTEST_GUILESS_MAIN(TestKerberosLogon)
#include "test_kerberoslogon.moc"
