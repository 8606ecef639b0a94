#include "tests/support/testdb.h"

#include <QFile>
#include <QStringList>

#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testdb {

namespace {

// These are the variables missingSettings checks; serverSettings reads the same names, so a change
// must be made in both.
const char* const variableNames[] = {"ENSAYOS_TEST_DB_HOST",       "ENSAYOS_TEST_DB_PORT",
                                     "ENSAYOS_TEST_DB_USER",       "ENSAYOS_TEST_DB_PASSWORD",
                                     "ENSAYOS_TEST_DB_ADMIN_USER", "ENSAYOS_TEST_DB_ADMIN_PASSWORD"};

// An unset variable and an empty one both give an empty string, and so both count as missing.
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Multiple statements are allowed so that a whole script can go in one query. On failure the
// handle stays open and the caller's to close, which lets adminExecIn read the error from it.
bool connectAsAdmin(const ServerSettings& settings, MYSQL* handle, const char* database)
{
    return mysql_real_connect(handle, settings.host.c_str(), settings.adminUser.c_str(), settings.adminPassword.c_str(),
                              database, settings.port, nullptr, CLIENT_MULTI_STATEMENTS) &&
           mysql_set_character_set(handle, "utf8mb4") == 0;
}

// A connection of the administrator's to the test server; null when it could not be made.
MYSQL* adminConnection(const char* database)
{
    MYSQL* handle = mysql_init(nullptr);
    if (handle && !connectAsAdmin(serverSettings(), handle, database)) {
        mysql_close(handle);
        return nullptr;
    }
    return handle;
}

// Runs every statement of the script in turn and stops at the first that fails; what the earlier
// ones did is not undone here.
QString adminExecIn(const ServerSettings& settings, const char* database, const QString& sql)
{
    const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), &mysql_close);
    if (!handle)
        return QStringLiteral("mysql_init failed");
    if (!connectAsAdmin(settings, handle.get(), database))
        return QString::fromUtf8(mysql_error(handle.get()));

    const QByteArray text = sql.toUtf8();
    int status = mysql_real_query(handle.get(), text.constData(), static_cast<unsigned long>(text.size()));
    // Every statement's result must be read before the next one reports its error.
    while (status == 0) {
        // No result is normal for a statement such as INSERT, whose field count is 0. A null
        // result with a field count above 0 means the rows could not be read, and the loop ends
        // with that error.
        if (MYSQL_RES* result = mysql_store_result(handle.get()))
            mysql_free_result(result);
        else if (mysql_field_count(handle.get()) != 0)
            break;
        status = mysql_next_result(handle.get());
        // mysql_next_result gives 0 when another result follows, -1 when there are no more, and a
        // positive number when the next statement failed. Only -1 is success; an error leaves the
        // loop for the message below.
        if (status == -1)
            return {};
    }
    return QString::fromUtf8(mysql_error(handle.get()));
}

}  // namespace

ServerSettings serverSettings()
{
    ServerSettings settings;
    settings.host = variable("ENSAYOS_TEST_DB_HOST");
    // Text that does not start with a number gives port 0.
    settings.port = static_cast<unsigned>(std::strtoul(variable("ENSAYOS_TEST_DB_PORT").c_str(), nullptr, 10));
    settings.user = variable("ENSAYOS_TEST_DB_USER");
    settings.password = variable("ENSAYOS_TEST_DB_PASSWORD");
    settings.adminUser = variable("ENSAYOS_TEST_DB_ADMIN_USER");
    settings.adminPassword = variable("ENSAYOS_TEST_DB_ADMIN_PASSWORD");
    return settings;
}

QString missingSettings()
{
    QStringList missing;
    for (const char* name : variableNames)
        if (variable(name).empty())
            missing << QString::fromLatin1(name);
    return missing.join(QStringLiteral(", "));
}

int serverPid()
{
    QFile file(qEnvironmentVariable("ENSAYOS_TEST_DB_PIDFILE"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

Outcome<DbSession, SessionFailure> connectAsProgram()
{
    const ServerSettings settings = serverSettings();
    ConnectionOptions options;
    options.port = settings.port;
    return DbSession::connect(settings.host, settings.user, settings.password, options);
}

QueryResult query(DbSession& session, const std::string& sql)
{
    Outcome<QueryResult, SessionFailure> result = session.run(sql);
    if (result)
        return std::move(*result);
    qWarning("%s: %s", sql.c_str(), result.error().text.c_str());
    return QueryResult();
}

// No database is selected, so the statements must name theirs or choose it with USE.
QString adminExec(const QString& sql) { return adminExecIn(serverSettings(), nullptr, sql); }

// Returns the first column of the first row. A failed connection or query, an empty result and an
// SQL NULL all give the same null string, so a test cannot tell them apart here.
QString adminValue(const QString& sql)
{
    const std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(adminConnection("tarvo"), &mysql_close);
    const QByteArray text = sql.toUtf8();
    if (!handle || mysql_real_query(handle.get(), text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return {};
    const std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(handle.get()),
                                                                          &mysql_free_result);
    const MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
    return row && row[0] ? QString::fromUtf8(row[0]) : QString();
}

// The lock belongs to the connection, which therefore stays open in handle_; until it closes,
// other sessions wait to read or write the table. If the lock is refused the connection is closed
// at once and handle_ becomes null.
TableLock::TableLock(const QString& table) : handle_(adminConnection("tarvo"))
{
    const QByteArray lock = ("LOCK TABLES " + table + " WRITE").toUtf8();
    if (handle_ && mysql_real_query(handle_, lock.constData(), static_cast<unsigned long>(lock.size())) != 0)
        release();
}

TableLock::~TableLock() { release(); }

void TableLock::release()
{
    // Closing the connection makes the server drop its table locks, with no UNLOCK TABLES needed.
    // Clearing the pointer lets the destructor call this again after a refused lock.
    if (handle_)
        mysql_close(handle_);
    handle_ = nullptr;
}

QString loadFixture(const QString& sql) { return adminExecIn(serverSettings(), "tarvo", sql); }

// Takes the server from the caller, for a fixture that belongs on one other than the
// environment's; adminUser and adminPassword must be filled in.
QString loadFixtureOn(const ServerSettings& server, const QString& sql) { return adminExecIn(server, "tarvo", sql); }

}  // namespace testdb
