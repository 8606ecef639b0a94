#include "dbsession.h"

#include <errmsg.h>

namespace {

ColumnList describeColumns(MYSQL_RES* result)
{
    auto columns = std::make_shared<std::vector<ColumnDescriptor>>();
    columns->reserve(mysql_num_fields(result));
    while (const MYSQL_FIELD* field = mysql_fetch_field(result)) {
        ColumnDescriptor& c = columns->emplace_back();
        c.name = field->name ? field->name : "";
        c.table = field->table ? field->table : "";
        c.def = field->def ? field->def : "";
        c.type = static_cast<int>(field->type);
        c.length = field->length;
        c.max_length = field->max_length;
        c.flags = field->flags;
        c.decimals = field->decimals;
    }
    return columns;
}

bool connectionLost(MYSQL* handle)
{
    const unsigned code = mysql_errno(handle);
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST;
}

}  // namespace

StoredResult::StoredResult(ConnectionHandle owner, ResultHandle stored, ColumnList columns)
    : connection(std::move(owner)), result(std::move(stored)), names(std::move(columns))
{
}

DbSession DbSession::New(const std::string& host, const std::string& user, const std::string& password,
                         unsigned port)
{
    DbSession session;
    session.host_ = host;
    session.user_ = user;
    session.password_ = password;
    session.port_ = port;
    session.lError = !session.connect();
    return session;
}

// Replaces the connection only when the new one is up; results made earlier keep theirs.
bool DbSession::connect()
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return false;
    ConnectionHandle owned(handle, MysqlCloser{});
    if (!mysql_real_connect(handle, host_.c_str(), user_.c_str(), password_.c_str(), nullptr, port_, nullptr, 0))
        return false;
    // The data keeps Spanish texts; the server's default character set may not hold them.
    if (mysql_set_character_set(handle, "utf8mb4") != 0)
        return false;
    nSocket = std::move(owned);
    return true;
}

std::string DbSession::Error()
{
    lError = false;
    if (!nSocket)
        return "No connection to server";
    return mysql_error(nSocket.get());
}

bool DbSession::SelectDB(const std::string& name)
{
    lError = false;
    if (!nSocket || mysql_select_db(nSocket.get(), name.c_str()) != 0) {
        cDBName.clear();
        lError = true;
        return false;
    }
    cDBName = name;
    return true;
}

QueryResult DbSession::Query(const std::string& sql)
{
    QueryResult result;
    result.cQuery = sql;
    if (!nSocket) {
        result.lError = true;
        lError = true;
        return result;
    }

    bool failed = mysql_query(nSocket.get(), sql.c_str()) != 0;
    // A server restart or an idle timeout should not cost the user the rest of the
    // run: connect once more, as the session did, and send the statement again.
    if (failed && connectionLost(nSocket.get()) && connect()) {
        if (cDBName.empty() || mysql_select_db(nSocket.get(), cDBName.c_str()) == 0)
            failed = mysql_query(nSocket.get(), sql.c_str()) != 0;
    }
    result.nSocket = nSocket;
    MYSQL* handle = nSocket.get();

    ResultHandle stored;
    if (!failed) {
        stored.reset(mysql_store_result(handle));
        // No result set is fine for a statement that makes none; for one that does,
        // it means the transfer broke off, which must not pass for an empty answer.
        if (!stored && mysql_field_count(handle) != 0)
            failed = true;
    }
    if (failed) {
        result.lError = true;
        result.cError = mysql_error(handle);
        lError = true;
        return result;
    }
    if (stored) {
        result.nNumRows = mysql_num_rows(stored.get());
        result.nNumFields = mysql_num_fields(stored.get());
        result.aFieldStruct = describeColumns(stored.get());
        result.nResultHandle = std::make_shared<StoredResult>(nSocket, std::move(stored), result.aFieldStruct);
        result.position(1);
    }
    return result;
}
