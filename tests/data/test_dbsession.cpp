#include "common/texthelpers.h"
#include "data/dbsession.h"
#include "tests/data/dbsessionfixture.h"
#include "tests/data/deadserver.h"
#include "tests/support/closedport.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/testdb.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::string_literals;

namespace {

FieldValue fieldOf(DbSession& session, const std::string& sql, const std::string& name)
{
    QueryResult result = testdb::query(session, sql);
    const std::optional<ResultRow> row = result.GetRow();
    return row ? row->FieldGet(name) : FieldValue();
}

FieldValue text(const std::string& bytes) { return FieldValue::text(bytes); }
// The text followed by blanks up to `width` characters.
std::string padded(std::string text, std::size_t width)
{
    // The width counts characters, so the length comes from the QString and not from the bytes:
    // "Pintura látex" has 13 characters in 14 bytes of UTF-8 and gets 7 blanks to reach 20. The
    // width must not be below the length, because the subtraction is unsigned and would wrap to a
    // huge count.
    return text.append(width - QString::fromStdString(text).size(), ' ');
}

}  // namespace

class TestDbSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typedValues_data();
    void typedValues();
    void cursorWalksEveryRowOnce();
    void emptyResultGivesEmptyValues();
    void nullIsToldFromAnEmptyValue();
    void rowOutlivesItsResult();
    void fieldGetByName_data();
    void fieldGetByName();
    void rejectedStatementIsRefused_data();
    void rejectedStatementIsRefused();
    void failedConnect_data();
    void failedConnect();
    void selectDbFailure_data();
    void selectDbFailure();
    void reconnectsOnceAfterTheServerDropsTheConnection();
    void aListOfServersConnectsToTheFirstThatAnswers_data();
    void aListOfServersConnectsToTheFirstThatAnswers();
    void aListOfDeadServersIsNamedInTheError();
    void aTransferThatBreaksOffIsALostConnection();
    void statementsGoWithTheirLength();
    void aValueIsEscapedByTheConnectionThatSendsIt_data();
    void aValueIsEscapedByTheConnectionThatSendsIt();
    void aCancelEndsTheStatementOnTheServer_data();
    void aCancelEndsTheStatementOnTheServer();
    void aCancelWhoseKillCannotReachTheServerStillEndsTheStep_data();
    void aCancelWhoseKillCannotReachTheServerStillEndsTheStep();
    void aStatementSentAgainOnANewConnectionIsCancelledThere();

private:
    // Opened in initTestCase under the program's account with ensayos_pruebas selected. Tests that
    // use it rely on that database staying selected and on finding no unread failure.
    DbSession session_;
};

void TestDbSession::initTestCase()
{
    TESTDB_REQUIRE_SERVER();
    openScratchDatabase(session_);
}

void TestDbSession::cleanupTestCase() { dropScratchDatabase(); }

// The type of the column picks the kind of value: TINYINT gives a logical, INT, DECIMAL and DOUBLE
// a number, DATE a date, and the others here text. A NULL gives the empty value of that same kind,
// so the expected value depends on the column even when nothing is stored.
void TestDbSession::typedValues_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("column");
    QTest::addColumn<FieldValue>("expected");

    const std::string blank10(10, ' ');
    // Anything but zero is true, so the row stores 5 rather than 1.
    QTest::newRow("TINYINT 5") << 1 << "logico" << FieldValue::logical(true);
    QTest::newRow("TINYINT 0") << 2 << "logico" << FieldValue::logical(false);
    QTest::newRow("INT -3") << 1 << "entero" << FieldValue::number(-3);
    QTest::newRow("DECIMAL 12.50") << 1 << "importe" << FieldValue::number(12.5);
    QTest::newRow("DOUBLE with exponent") << 1 << "doble" << FieldValue::number(1.5e300);
    QTest::newRow("DOUBLE with negative exponent") << 2 << "doble" << FieldValue::number(-2.5e-20);
    QTest::newRow("DATE 2020-02-29") << 1 << "fecha" << FieldValue::date(Date{2020, 2, 29});
    // 2019 is not a leap year; the fixture stores this day under ALLOW_INVALID_DATES. It must read
    // as the empty date, not as a day that does not exist.
    QTest::newRow("DATE 2019-02-29") << 2 << "fecha" << FieldValue::date(Date::empty());
    QTest::newRow("DATE 0000-00-00") << 3 << "fecha" << FieldValue::date(Date::empty());
    // Filled to the width in characters, though utf8mb4 reports four bytes for each.
    QTest::newRow("VARCHAR filled to its width") << 1 << "corto" << text(padded("AB", 10));
    QTest::newRow("UTF-8 text intact and filled") << 1 << "nombre" << text(padded("Pintura látex", 20));
    QTest::newRow("TEXT not filled") << 1 << "memo" << text("AB");
    // The `s` suffix keeps all three bytes; a plain literal turned into a std::string would end
    // after the A.
    QTest::newRow("TEXT keeps a zero byte") << 2 << "memo" << text("A\0B"s);
    QTest::newRow("TIME as text, not filled") << 1 << "hora" << text("08:30:00");
    QTest::newRow("DATETIME as text") << 1 << "momento" << text("2021-03-04 05:06:07");
    QTest::newRow("NULL TINYINT") << 4 << "logico" << FieldValue::logical(false);
    QTest::newRow("NULL INT") << 4 << "entero" << FieldValue::number(0);
    QTest::newRow("NULL DATE") << 4 << "fecha" << FieldValue::date(Date::empty());
    QTest::newRow("NULL VARCHAR") << 4 << "corto" << text(blank10);
    QTest::newRow("empty VARCHAR like NULL") << 2 << "corto" << text(blank10);
    QTest::newRow("NULL TEXT") << 4 << "memo" << text("");
    QTest::newRow("NULL TIME") << 4 << "hora" << text("");
}

void TestDbSession::typedValues()
{
    QFETCH(int, id);
    QFETCH(QString, column);
    QFETCH(FieldValue, expected);
    const std::string name = column.toStdString();
    QCOMPARE(fieldOf(session_, "SELECT " + name + " FROM tipos WHERE id = " + std::to_string(id), name), expected);
}

// GetRow re-reads the current row and Skip moves on; each row must come once, in order.
void TestDbSession::cursorWalksEveryRowOnce()
{
    QueryResult result = testdb::query(session_, "SELECT id FROM tipos ORDER BY id");
    QVERIFY(!result.Eof());
    const std::optional<ResultRow> first = result.GetRow();
    QVERIFY(first);

    QList<double> seen;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        QCOMPARE(result.GetRow()->FieldGet("id"), row->FieldGet("id"));
        seen << row->FieldGet("id").asNumber();
        result.Skip();
    }
    QCOMPARE(seen, (QList<double>{1, 2, 3, 4}));

    result.Skip();
    QVERIFY(result.Eof());
    QCOMPARE(result.GetRow()->FieldGet("id"), FieldValue::number(0));
    QCOMPARE(first->FieldGet("id"), FieldValue::number(1));
}

// A row reads its fields from the stored result when asked: the bytes must stay with it
// after the cursor has moved on and the result itself is gone.
void TestDbSession::rowOutlivesItsResult()
{
    std::optional<ResultRow> row;
    {
        QueryResult result = testdb::query(session_, "SELECT nombre, importe FROM tipos WHERE id = 1");
        row = result.GetRow();
        result.Skip();
        QVERIFY(result.Eof());
    }
    QCOMPARE(row->FieldGet("nombre"), text(padded("Pintura látex", 20)));
    QCOMPARE(row->FieldGet("importe"), FieldValue::number(12.5));
}

void TestDbSession::emptyResultGivesEmptyValues()
{
    Outcome<QueryResult, SessionFailure> ran =
        session_.run("SELECT logico, entero, fecha, corto, memo, hora FROM tipos WHERE id = 0");
    QVERIFY2(ran, testdb::why(ran));
    QueryResult& result = *ran;
    QVERIFY(result.Eof());
    result.Skip();
    QVERIFY(result.Eof());

    const std::optional<ResultRow> row = result.GetRow();
    QVERIFY(row);
    QCOMPARE(row->FieldGet("logico"), FieldValue::logical(false));
    QCOMPARE(row->FieldGet("entero"), FieldValue::number(0));
    QCOMPARE(row->FieldGet("fecha"), FieldValue::date(Date::empty()));
    QCOMPARE(row->FieldGet("corto"), text(std::string(10, ' ')));
    QCOMPARE(row->FieldGet("memo"), text(""));
    QCOMPARE(row->FieldGet("hora"), text(""));
}

// FieldGet reads a NULL as the empty value of its column; isNull tells the two apart.
void TestDbSession::nullIsToldFromAnEmptyValue()
{
    QueryResult result =
        testdb::query(session_, "SELECT id, entero, corto, memo FROM tipos WHERE id IN (2, 4) ORDER BY id");
    const std::optional<ResultRow> stored = result.GetRow();
    result.Skip();
    const std::optional<ResultRow> null = result.GetRow();
    for (const char* name : {"entero", "corto"}) {
        const int at = null->columnIndex(name);
        QCOMPARE(stored->fieldAt(at), null->fieldAt(at));
        QVERIFY2(!stored->isNull(at), name);
        QVERIFY2(null->isNull(at), name);
    }
    QVERIFY(!null->isNull(null->columnIndex("id")));
    QVERIFY(!null->isNull(-1));
}

void TestDbSession::fieldGetByName_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");
    QTest::addColumn<FieldValue>("expected");

    // The alias `t` is there for the rows that write `t.entero`; the others do not need it.
    const QString one = QStringLiteral(" FROM tipos t WHERE id = 1");
    QTest::newRow("other case") << "SELECT entero" + one << "ENTERO" << FieldValue::number(-3);
    QTest::newRow("alias") << "SELECT entero AS Cantidad" + one << "cantidad" << FieldValue::number(-3);
    // The result carries the alias as its column name, so the name in the table finds nothing and
    // a default FieldValue comes back.
    QTest::newRow("not the column under its alias") << "SELECT entero AS cantidad" + one << "entero" << FieldValue();
    QTest::newRow("qualified column by its name") << "SELECT t.entero" + one << "entero" << FieldValue::number(-3);
    // The server names the column plain `entero`, without its table, so the qualified form does
    // not match.
    QTest::newRow("qualified name not found") << "SELECT t.entero" + one << "t.entero" << FieldValue();
    QTest::newRow("missing name") << "SELECT entero" + one << "nada" << FieldValue();
    // Names match whatever their case, so `x` fits both columns. The first one wins: -3 from
    // entero, not the logical from logico.
    QTest::newRow("first of two equal names")
        << "SELECT entero AS x, logico AS X" + one << "x" << FieldValue::number(-3);
}

void TestDbSession::fieldGetByName()
{
    QFETCH(QString, sql);
    QFETCH(QString, name);
    QFETCH(FieldValue, expected);
    QCOMPARE(fieldOf(session_, sql.toStdString(), name.toStdString()), expected);
}

void TestDbSession::rejectedStatementIsRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("serverMessage");

    QTest::newRow("syntax") << "SELEC id FROM tipos"
                            << "SQL syntax";
    QTest::newRow("missing table") << "SELECT id FROM no_existe"
                                   << "doesn't exist";
    QTest::newRow("missing column") << "SELECT nada FROM tipos"
                                    << "Unknown column";
    QTest::newRow("no rights") << "SELECT user FROM mysql.user"
                               << "denied";
}

// The server's answer is the failure's text; the connection stays for the next statement.
void TestDbSession::rejectedStatementIsRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, serverMessage);

    const Outcome<QueryResult, SessionFailure> result = session_.run(sql.toStdString());
    QVERIFY(!result);
    QCOMPARE(result.error().kind, SessionFailure::Kind::Refused);
    QVERIFY2(QString::fromStdString(result.error().text).contains(serverMessage), result.error().text.c_str());
    const Outcome<QueryResult, SessionFailure> next = session_.run("SELECT 1 AS n");
    QVERIFY2(next, testdb::why(next));
}

void TestDbSession::failedConnect_data()
{
    const testdb::ServerSettings settings = testdb::serverSettings();
    QTest::addColumn<unsigned>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");

    // Each row has a single fault: here the password is right and the port dead, below the port is
    // right and the password wrong. The reason checked can then come from that fault alone.
    QTest::newRow("closed port") << closedPort() << QString::fromStdString(settings.password) << "Can't connect";
    QTest::newRow("wrong password") << settings.port << QString::fromStdString(settings.password + "x")
                                    << "Access denied for user";
}

void TestDbSession::failedConnect()
{
    QFETCH(unsigned, port);
    QFETCH(QString, password);
    QFETCH(QString, reason);
    const testdb::ServerSettings settings = testdb::serverSettings();

    ConnectionOptions options;
    options.port = port;
    const Outcome<DbSession, SessionFailure> session =
        DbSession::connect(settings.host, settings.user, password.toStdString(), options);
    QVERIFY(!session);
    QCOMPARE(session.error().kind, SessionFailure::Kind::Lost);
    // The fixed text first; the library's reason on a line of its own, for whoever
    // looks into it: a wrong password is not a network failure.
    const QStringList lines = QString::fromStdString(session.error().text).split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("No connection to server"));
    QVERIFY2(lines[1].startsWith(reason), qPrintable(lines[1]));
}

void TestDbSession::selectDbFailure_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("serverMessage");

    // Only the name is looked for, since a server may answer that the database is unknown or that
    // access to it is denied, and both messages name it.
    QTest::newRow("missing database") << "no_existe"
                                      << "no_existe";
    QTest::newRow("no rights") << "mysql"
                               << "Access denied";
}

void TestDbSession::selectDbFailure()
{
    QFETCH(QString, database);
    QFETCH(QString, serverMessage);

    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    QVERIFY(session.selectDatabase("ensayos_pruebas"));
    const Outcome<void, SessionFailure> selected = session.selectDatabase(database.toStdString());
    QVERIFY(!selected);
    QCOMPARE(selected.error().kind, SessionFailure::Kind::Refused);
    QVERIFY2(QString::fromStdString(selected.error().text).contains(serverMessage), selected.error().text.c_str());
}

void TestDbSession::reconnectsOnceAfterTheServerDropsTheConnection()
{
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    QVERIFY(session.selectDatabase("ensayos_pruebas"));
    QueryResult before = testdb::query(session, "SELECT CONNECTION_ID() AS id, entero FROM tipos WHERE id = 1");
    const double firstId = before.GetRow()->FieldGet("id").asNumber();

    QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(firstId, 0, 'f', 0)), QString());
    // Unqualified: the table is found only if the database was selected again.
    Outcome<QueryResult, SessionFailure> ran =
        session.run("SELECT CONNECTION_ID() AS id, entero FROM tipos WHERE id = 1");
    QVERIFY2(ran, testdb::why(ran));
    QueryResult& after = *ran;
    QVERIFY(after.GetRow()->FieldGet("id").asNumber() != firstId);
    QCOMPARE(after.GetRow()->FieldGet("entero"), FieldValue::number(-3));
    QCOMPARE(before.GetRow()->FieldGet("entero"), FieldValue::number(-3));

    // When the second connect is refused too, the failure stands.
    const double secondId = after.GetRow()->FieldGet("id").asNumber();
    QCOMPARE(
        testdb::adminExec(
            QStringLiteral("ALTER USER usuario_sistemas@'127.0.0.1' ACCOUNT LOCK; KILL %1").arg(secondId, 0, 'f', 0)),
        QString());
    const Outcome<QueryResult, SessionFailure> refused = session.run("SELECT entero FROM tipos WHERE id = 1");
    QCOMPARE(testdb::adminExec(QStringLiteral("ALTER USER usuario_sistemas@'127.0.0.1' ACCOUNT UNLOCK")), QString());
    QVERIFY(!refused);
    QCOMPARE(refused.error().kind, SessionFailure::Kind::Lost);
}

void TestDbSession::aListOfServersConnectsToTheFirstThatAnswers_data()
{
    QTest::addColumn<QString>("firstServer");
    QTest::newRow("the first server refuses") << "closed";
    addDeadServerRows();
}

// The list is tried in order, past a first server that fails in any way; after a lost
// link the session goes back to the server that answered rather than wait on a silent
// first one again.
void TestDbSession::aListOfServersConnectsToTheFirstThatAnswers()
{
    QFETCH(QString, firstServer);
    const testdb::ServerSettings settings = testdb::serverSettings();
    const DeadServer deadServer(firstServer);
    const unsigned dead = deadServer.port();
    QVERIFY(dead != 0);
    const std::string list =
        "127.0.0.1:" + std::to_string(dead) + "," + settings.host + ":" + std::to_string(settings.port);
    const auto whereAmI = "SELECT CONNECTION_ID() AS id, @@port AS port";

    QElapsedTimer clock;
    clock.start();
    Outcome<DbSession, SessionFailure> reached = DbSession::connect(list, settings.user, settings.password);
    const qint64 connected = clock.elapsed();
    QVERIFY2(reached, testdb::why(reached));
    DbSession& session = *reached;
    const std::optional<ResultRow> first = testdb::query(session, whereAmI).GetRow();
    QVERIFY(first);
    QCOMPARE(first->FieldGet("port"), FieldValue::number(settings.port));

    QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(first->FieldGet("id").asNumber(), 0, 'f', 0)), QString());
    clock.restart();
    const std::optional<ResultRow> again = testdb::query(session, whereAmI).GetRow();
    const qint64 reconnected = clock.elapsed();
    QVERIFY(again);
    QCOMPARE(again->FieldGet("port"), FieldValue::number(settings.port));
    QVERIFY(again->FieldGet("id") != first->FieldGet("id"));
    qInfo("connected in %lld ms, connected again after the lost link in %lld ms", connected, reconnected);
    // Well short of the connect timeout that a silent first server costs.
    QVERIFY2(reconnected < 5000, qPrintable(QString::number(reconnected)));
}

// Each server of the list, with why it failed, on a line of its own.
void TestDbSession::aListOfDeadServersIsNamedInTheError()
{
    const testdb::ServerSettings settings = testdb::serverSettings();
    const unsigned first = closedPort();
    const unsigned second = closedPort();
    const std::string list = "127.0.0.1:" + std::to_string(first) + ",127.0.0.1:" + std::to_string(second);
    const Outcome<DbSession, SessionFailure> session = DbSession::connect(list, settings.user, settings.password);
    QVERIFY(!session);
    const QStringList lines = QString::fromStdString(session.error().text).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("No connection to server"));
    for (int k = 1; k <= 2; ++k)
        QVERIFY2(
            lines[k].startsWith(
                QStringLiteral("127.0.0.1:%1: Can't connect to server on '127.0.0.1'").arg(k == 1 ? first : second)),
            qPrintable(lines[k]));
}

// The server cuts the link while the rows are on their way: the statement fails as a
// lost connection, never passes for a short or empty answer, and the next one
// connects again.
void TestDbSession::aTransferThatBreaksOffIsALostConnection()
{
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    QVERIFY(session.selectDatabase("ensayos_pruebas"));
    const double id = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow()->FieldGet("id").asNumber();
    // Rows big enough to leave the server's buffers before it stops at row 60.
    std::thread killer([id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        testdb::adminExec(QStringLiteral("KILL CONNECTION %1").arg(id, 0, 'f', 0));
    });
    const Outcome<QueryResult, SessionFailure> broken =
        session.run("SELECT seq, REPEAT('x', 2000) AS pad, IF(seq = 60, SLEEP(10), 0) AS pause FROM seq_1_to_100");
    killer.join();
    QVERIFY(!broken);
    QCOMPARE(broken.error().kind, SessionFailure::Kind::Lost);

    Outcome<QueryResult, SessionFailure> again = session.run("SELECT COUNT(*) AS n FROM seq_1_to_100");
    QVERIFY2(again, testdb::why(again));
    QCOMPARE(again->GetRow()->FieldGet("n"), FieldValue::number(100));
}

namespace {

// A statement that selects `value` as a quoted literal, and the session's mode.
DbSession::StatementWriter selecting(const std::string& value)
{
    return [value](const DbSession::LiteralEscape& escape) {
        return "SELECT '" + escape(value) + "' AS t, @@SESSION.sql_mode AS mode";
    };
}

// The server's global sql_mode with NO_BACKSLASH_ESCAPES added, for the connections
// made while the object lives; the mode it had comes back at the object's end.
class NoBackslashEscapes {
public:
    NoBackslashEscapes() : before_(testdb::adminValue("SELECT @@GLOBAL.sql_mode"))
    {
        set_ =
            testdb::adminExec("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')") == QString();
    }
    ~NoBackslashEscapes() { testdb::adminExec("SET GLOBAL sql_mode = '" + before_ + "'"); }
    NoBackslashEscapes(const NoBackslashEscapes&) = delete;
    NoBackslashEscapes& operator=(const NoBackslashEscapes&) = delete;

    bool set() const { return set_; }

private:
    QString before_;
    bool set_ = false;
};

}  // namespace

// Under NO_BACKSLASH_ESCAPES a NUL stays in an escaped literal as it is; a statement
// sent as a C string would end there.
void TestDbSession::statementsGoWithTheirLength()
{
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const Outcome<QueryResult, SessionFailure> set = session.run("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES'");
    QVERIFY2(set, testdb::why(set));
    const std::string code("A\0B'C", 5);
    Outcome<QueryResult, SessionFailure> result = session.run(selecting(code), {}, nullptr);
    QVERIFY2(result, result ? "" : result.error().text.c_str());
    QCOMPARE(result->GetRow()->FieldGet("t"), FieldValue::text(code));
}

// A value is escaped by the connection that sends the statement: after a lost link the
// session connects again, here to a server now of NO_BACKSLASH_ESCAPES, whether it knew
// of the loss before the statement or found it out sending it. A quote escaped with a
// backslash would end the literal there, and a backslash doubled would stay doubled.
void TestDbSession::aValueIsEscapedByTheConnectionThatSendsIt_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("lossKnown");
    QTest::newRow("a quote, the loss known") << "AB'S" << true;
    QTest::newRow("a backslash, the loss known") << "DN\\01 " << true;
    QTest::newRow("a quote, the loss found sending") << "AB'S" << false;
    QTest::newRow("a backslash, the loss found sending") << "DN\\01 " << false;
}

void TestDbSession::aValueIsEscapedByTheConnectionThatSendsIt()
{
    QFETCH(QString, value);
    QFETCH(bool, lossKnown);
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const std::optional<ResultRow> before = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow();
    QVERIFY(before);
    const NoBackslashEscapes mode;
    QVERIFY(mode.set());
    if (lossKnown) {
        // A reply without the column asked for drops the link.
        static constexpr ColumnNeed kMissing[] = {{"b", {}}};
        const auto malformed = session.run("SELECT 1 AS a", kMissing, nullptr);
        QVERIFY(!malformed && malformed.error().kind == SessionFailure::Kind::Malformed);
    } else {
        QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(before->FieldGet("id").asNumber(), 0, 'f', 0)),
                 QString());
    }

    Outcome<QueryResult, SessionFailure> result = session.run(selecting(value.toStdString()), {}, nullptr);
    QVERIFY2(result, result ? "" : result.error().text.c_str());
    const std::optional<ResultRow> row = result->GetRow();
    QVERIFY(row);
    const std::string sqlMode(row->FieldGet("mode").textOrEmpty());
    QVERIFY2(sqlMode.find("NO_BACKSLASH_ESCAPES") != std::string::npos, sqlMode.c_str());
    QCOMPARE(row->FieldGet("t"), FieldValue::text(value.toStdString()));
}

namespace {

// Statements of the program's account that the server is running now.
QString runningStatements()
{
    // An idle connection shows the command Sleep and is left out, while a running SELECT SLEEP(30)
    // is counted, since its command is Query. The count comes back as text.
    return testdb::adminValue("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'usuario_sistemas' "
                              "AND COMMAND <> 'Sleep'");
}

}  // namespace

// "Cancelar" during a statement ends it on the server too, whether the server is still
// working on it or its rows fill the link, and on the server of a list that the statement
// runs on; no row is taken after the cancel; the step returns within a few seconds, and
// the connection serves the next statement.
void TestDbSession::aCancelEndsTheStatementOnTheServer_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("afterADeadServer");  // the server second in a list whose first refuses
    QTest::newRow("the server still working") << false << "SELECT SLEEP(30) AS s" << false;
    QTest::newRow("wide rows filling the link")
        << true << "SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_400000" << false;
    QTest::newRow("the second server of a list") << false << "SELECT SLEEP(30) AS s" << true;
}

void TestDbSession::aCancelEndsTheStatementOnTheServer()
{
    QFETCH(bool, streamed);
    QFETCH(QString, sql);
    QFETCH(bool, afterADeadServer);
    const testdb::ServerSettings settings = testdb::serverSettings();
    ConnectionOptions options;
    options.port = settings.port;
    const std::string address =
        afterADeadServer ? "127.0.0.1:" + std::to_string(closedPort()) + "," + settings.host : settings.host;
    Outcome<DbSession, SessionFailure> connected =
        DbSession::connect(address, settings.user, settings.password, options);
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    QVERIFY(session.selectDatabase("ensayos_pruebas"));
    const FieldValue id = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow()->FieldGet("id");

    Cancellation cancellation;
    int takenAfterTheCancel = 0;
    QElapsedTimer clock;
    clock.start();
    SessionFailure::Kind kind{};
    {
        const CancelLater cancel(cancellation, std::chrono::milliseconds(700));
        if (streamed) {
            const auto outcome = session.stream(
                sql.toStdString(), {},
                [&](const ResultRow&) {
                    takenAfterTheCancel += cancel.done() ? 1 : 0;
                    // Slower than the server, so that its rows pile up on the link.
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                },
                &cancellation);
            QVERIFY(!outcome);
            kind = outcome.error().kind;
        } else {
            const auto outcome = session.run(sql.toStdString(), {}, &cancellation);
            QVERIFY(!outcome);
            kind = outcome.error().kind;
        }
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(kind, SessionFailure::Kind::Cancelled);
    QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    QVERIFY2(takenAfterTheCancel <= 1, qPrintable(QString::number(takenAfterTheCancel)));
    QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), QStringLiteral("0"), 3000);

    const std::optional<ResultRow> next = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow();
    QVERIFY(next);
    QCOMPARE(next->FieldGet("id"), id);
}

namespace {

// An account of the test's own that may hold one connection at a time, so that the short
// connection a cancel makes to end the statement is refused; removed, with whatever it
// still runs, when the object goes.
class OneConnectionAccount {
public:
    OneConnectionAccount()
    {
        const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
        password_ = password.toStdString();
        created_ = testdb::adminExec(QStringLiteral("DROP USER IF EXISTS %1; CREATE USER %1 IDENTIFIED BY '%2' "
                                                    "WITH MAX_USER_CONNECTIONS 1")
                                         .arg(kName, password)) == QString();
    }
    ~OneConnectionAccount()
    {
        const QString ids = testdb::adminValue(
            "SELECT GROUP_CONCAT(ID) FROM information_schema.PROCESSLIST WHERE USER = 'ensayos_una_conexion'");
        for (const QString& id : ids.split(',', Qt::SkipEmptyParts))
            testdb::adminExec("KILL " + id);
        testdb::adminExec(QStringLiteral("DROP USER IF EXISTS %1").arg(kName));
    }
    OneConnectionAccount(const OneConnectionAccount&) = delete;
    OneConnectionAccount& operator=(const OneConnectionAccount&) = delete;

    bool created() const { return created_; }
    Outcome<DbSession, SessionFailure> connect(TlsMode tls) const
    {
        const testdb::ServerSettings settings = testdb::serverSettings();
        ConnectionOptions options;
        options.port = settings.port;
        options.tls = tls;
        return DbSession::connect(settings.host, "ensayos_una_conexion", password_, options);
    }

private:
    static constexpr const char* kName = "ensayos_una_conexion@'127.0.0.1'";
    std::string password_;
    bool created_ = false;
};

}  // namespace

// The short connection that would end the statement is refused: the step still gives up
// within a few seconds of the cancel, long before the statement's end, over TLS as in
// the clear.
void TestDbSession::aCancelWhoseKillCannotReachTheServerStillEndsTheStep_data()
{
    QTest::addColumn<int>("tls");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("twice");  // cancelled again while the step waits, as "Cancelar" then "Salir"
    QTest::newRow("in the clear") << int(TlsMode::Off) << false << false;
    QTest::newRow("over TLS") << int(TlsMode::Preferred) << true << false;
    QTest::newRow("cancelled twice") << int(TlsMode::Preferred) << true << true;
}

void TestDbSession::aCancelWhoseKillCannotReachTheServerStillEndsTheStep()
{
    QFETCH(int, tls);
    QFETCH(bool, encrypted);
    QFETCH(bool, twice);
    const OneConnectionAccount account;
    QVERIFY(account.created());
    Outcome<DbSession, SessionFailure> connected = account.connect(static_cast<TlsMode>(tls));
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const std::optional<ResultRow> cipher = testdb::query(session, "SHOW SESSION STATUS LIKE 'Ssl_cipher'").GetRow();
    QVERIFY(cipher);
    QCOMPARE(!IsBlankValue(cipher->FieldGet("Value")), encrypted);
    // A second connection of the account is refused, as the kill's will be.
    const Outcome<DbSession, SessionFailure> second = account.connect(static_cast<TlsMode>(tls));
    QVERIFY(!second);
    QVERIFY2(second.error().text.find("max_user_connections") != std::string::npos, second.error().text.c_str());

    Cancellation cancellation;
    QElapsedTimer clock;
    clock.start();
    Outcome<QueryResult, SessionFailure> outcome = QueryResult();
    {
        const CancelLater cancel(cancellation, std::chrono::milliseconds(700));
        std::optional<CancelLater> again;
        if (twice)
            again.emplace(cancellation, std::chrono::milliseconds(1200));
        outcome = session.run("SELECT SLEEP(20) AS s", {}, &cancellation);
    }
    const qint64 took = clock.elapsed();
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().kind, SessionFailure::Kind::Cancelled);
    QVERIFY2(took < 6000, qPrintable(QString::number(took)));
    qInfo("the step gave up %lld ms after it began", took);
}

// After a lost link a statement goes out again on a new connection: a cancel then ends
// it there, not on the connection that is gone.
void TestDbSession::aStatementSentAgainOnANewConnectionIsCancelledThere()
{
    Outcome<DbSession, SessionFailure> connected = testdb::connectAsProgram();
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const double id = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow()->FieldGet("id").asNumber();
    QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(id, 0, 'f', 0)), QString());

    Cancellation cancellation;
    QElapsedTimer clock;
    clock.start();
    Outcome<QueryResult, SessionFailure> outcome = QueryResult();
    {
        const CancelLater cancel(cancellation, std::chrono::milliseconds(1000));
        outcome = session.run("SELECT SLEEP(30) AS s", {}, &cancellation);
    }
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().kind, SessionFailure::Kind::Cancelled);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(runningStatements(), QStringLiteral("0"), 3000);
}

QTEST_GUILESS_MAIN(TestDbSession)
#include "test_dbsession.moc"
