#pragma once

// Helpers for tests against the private MariaDB server that scripts/db-start runs
// (scripts/test starts one and exports its settings). A test that needs the server
// fails when it is not configured; it never skips.
//
//   void MyTest::initTestCase()
//   {
//       TESTDB_REQUIRE_SERVER();
//       QCOMPARE(testdb::loadFixture("INSERT INTO prodvtas VALUES ('P1', '001', 'Pintura');"), QString());
//   }

#include "data/dbsession.h"

#include <QString>
#include <QTest>

#include <string>

struct st_mysql;

namespace testdb {

// The ENSAYOS_TEST_DB_* environment: the program's account and an administrator's,
// both over TCP.
struct ServerSettings {
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;
    std::string adminUser;
    std::string adminPassword;
};
ServerSettings serverSettings();

// The names of the ENSAYOS_TEST_DB_* variables that are not set; empty when all are.
QString missingSettings();

// The test server's process, as its pid file ENSAYOS_TEST_DB_PIDFILE names it; 0 when
// there is none.
int serverPid();

// A session of the program's account (usuario_sistemas), no database selected; or why it
// could not connect.
Outcome<DbSession, SessionFailure> connectAsProgram();

// Why a step failed, for QVERIFY2: empty for one that worked.
template <typename T>
const char* why(const Outcome<T, SessionFailure>& step)
{
    return step ? "" : step.error().text.c_str();
}

// The whole result of `sql`; an empty one, with a warning that says why, when it fails.
QueryResult query(DbSession& session, const std::string& sql);

// Runs SQL as the server's administrator: one statement or several
// separated by ";". Returns the server's error text, or an empty text on success,
// so that QCOMPARE(adminExec(...), QString()) shows what went wrong.
QString adminExec(const QString& sql);

// adminExec with the database "tarvo" selected: for fixtures of the program's tables.
QString loadFixture(const QString& sql);
// The same on another server, such as a node of a cluster.
QString loadFixtureOn(const ServerSettings& server, const QString& sql);

// The first field of the first row of one statement run as the administrator; empty
// when there is none.
QString adminValue(const QString& sql);

// A write lock on a table of "tarvo", held by a connection of the administrator's own
// from construction until release() or the end of the object: statements that read the
// table wait meanwhile.
class TableLock {
public:
    explicit TableLock(const QString& table);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    bool held() const { return handle_ != nullptr; }
    void release();

private:
    st_mysql* handle_ = nullptr;
};

}  // namespace testdb

// Fails the calling test function (use it first in initTestCase) when the private
// server is not configured.
#define TESTDB_REQUIRE_SERVER()                                                                                        \
    QVERIFY2(testdb::missingSettings().isEmpty(),                                                                      \
             qPrintable(QStringLiteral("no test database: %1 not set; run the tests through "                          \
                                       "scripts/test, or source the env file of scripts/db-start")                     \
                            .arg(testdb::missingSettings())))
