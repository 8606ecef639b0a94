#include "dbsession.h"

#include "storedresult_p.h"

#include <errmsg.h>

namespace {

// The width in characters: the server gives bytes of the column's character set.
unsigned long widthInCharacters(const MYSQL_FIELD& field)
{
    const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
    const unsigned bytesPerCharacter = charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
    return field.length / bytesPerCharacter;
}

ColumnList describeColumns(MYSQL_RES* result)
{
    auto columns = std::make_shared<std::vector<ColumnDescriptor>>();
    columns->reserve(mysql_num_fields(result));
    while (const MYSQL_FIELD* field = mysql_fetch_field(result)) {
        ColumnDescriptor& c = columns->emplace_back();
        c.name = field->name ? field->name : "";
        c.type = static_cast<int>(field->type);
        c.width = widthInCharacters(*field);
    }
    return columns;
}

bool connectionLost(MYSQL* handle)
{
    const unsigned code = mysql_errno(handle);
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST;
}

} // namespace

DbSession DbSession::New(const std::string& host, const std::string& user, const std::string& password,
                         unsigned port)
{
    DbSession session;
    session.host_ = host;
    session.user_ = user;
    session.password_ = password;
    session.port_ = port;
    session.failed_ = !session.connect();
    return session;
}

// Replaces the connection only when the new one is up; results made earlier keep theirs.
bool DbSession::connect()
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return false;
    std::shared_ptr<MYSQL> owned(handle, MysqlCloser{});
    if (!mysql_real_connect(handle, host_.c_str(), user_.c_str(), password_.c_str(), nullptr, port_, nullptr, 0))
        return false;
    // The data keeps Spanish texts; the server's default character set may not hold them.
    if (mysql_set_character_set(handle, "utf8mb4") != 0)
        return false;
    connection_ = std::move(owned);
    return true;
}

std::string DbSession::Error()
{
    failed_ = false;
    if (!connection_)
        return "No connection to server";
    return mysql_error(connection_.get());
}

bool DbSession::SelectDB(const std::string& name)
{
    failed_ = false;
    if (!connection_ || mysql_select_db(connection_.get(), name.c_str()) != 0) {
        databaseName_.clear();
        failed_ = true;
        return false;
    }
    databaseName_ = name;
    return true;
}

std::string DbSession::escaped(std::string_view text) const
{
    std::string out(text.size() * 2 + 1, '\0');
    const unsigned long length =
        connection_ ? mysql_real_escape_string(connection_.get(), out.data(), text.data(), text.size())
                    : mysql_escape_string(out.data(), text.data(), text.size());
    out.resize(length);
    return out;
}

QueryResult DbSession::Query(const std::string& sql)
{
    QueryResult result;
    if (!connection_) {
        result.failed_ = true;
        failed_ = true;
        return result;
    }

    bool failed = mysql_query(connection_.get(), sql.c_str()) != 0;
    // A server restart or an idle timeout should not cost the user the rest of the
    // run: connect once more, as the session did, and send the statement again.
    if (failed && connectionLost(connection_.get()) && connect()) {
        if (databaseName_.empty() || mysql_select_db(connection_.get(), databaseName_.c_str()) == 0)
            failed = mysql_query(connection_.get(), sql.c_str()) != 0;
    }
    MYSQL* handle = connection_.get();

    ResultHandle stored;
    if (!failed) {
        stored.reset(mysql_store_result(handle));
        // No result set is fine for a statement that makes none; for one that does,
        // it means the transfer broke off, which must not pass for an empty answer.
        if (!stored && mysql_field_count(handle) != 0)
            failed = true;
    }
    if (failed) {
        result.failed_ = true;
        result.error_ = mysql_error(handle);
        failed_ = true;
        return result;
    }
    if (stored) {
        result.rowCount_ = mysql_num_rows(stored.get());
        result.fieldCount_ = mysql_num_fields(stored.get());
        ColumnList columns = describeColumns(stored.get());
        result.stored_ = std::make_shared<StoredResult>(connection_, std::move(stored), std::move(columns));
        result.position(1);
    }
    return result;
}
