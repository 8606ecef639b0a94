#include "dbsession.h"

#include "socketinheritance_p.h"
#include "storedresult_p.h"

#include <errmsg.h>

#include <chrono>

namespace {

// A server that accepts the connection but does not answer is given this long.
constexpr unsigned kConnectTimeoutSeconds = 10;
// The password only ever leaves in a hashed exchange: a server, or something posing as
// one, that asks for it in the clear is refused.
constexpr const char* kHashingAuthentications = "mysql_native_password,client_ed25519,caching_sha2_password";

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

// Over TLS a link that breaks shows as a TLS error; on a connection that was up, it
// means the same as a lost one.
bool connectionLost(MYSQL* handle)
{
    const unsigned code = mysql_errno(handle);
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SSL_CONNECTION_ERROR;
}

void setOptions(MYSQL* handle, const ConnectionOptions& options)
{
    const unsigned connectTimeout = kConnectTimeoutSeconds;
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &options.timeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &options.timeoutSeconds);
    mysql_optionsv(handle, MARIADB_OPT_RESTRICTED_AUTH, kHashingAuthentications);
    if (options.tls == TlsMode::Off)
        return;
    // Asks for TLS; the library goes on without it when the server offers none.
    const my_bool on = 1;
    mysql_optionsv(handle, MYSQL_OPT_SSL_ENFORCE, &on);
    if (options.tls == TlsMode::Verify) {
        mysql_optionsv(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        if (!options.caFile.empty())
            mysql_optionsv(handle, MYSQL_OPT_SSL_CA, options.caFile.c_str());
    } else if (options.tls == TlsMode::Required) {
        // The library refuses a server without TLS before it sends the account, but only
        // when the certificate is to be checked or pinned. A pin given and left empty
        // asks for that refusal and pins nothing.
        mysql_optionsv(handle, MARIADB_OPT_TLS_PEER_FP, "");
    }
}

}  // namespace

DbSession DbSession::New(const std::string& host, const std::string& user, const std::string& password, unsigned port)
{
    ConnectionOptions options;
    options.port = port;
    return New(host, user, password, options);
}

DbSession DbSession::New(const std::string& host, const std::string& user, const std::string& password,
                         const ConnectionOptions& options, BlockingCallRunner runner)
{
    DbSession session;
    session.host_ = host;
    session.user_ = user;
    session.password_ = password;
    session.options_ = options;
    session.runner_ = std::move(runner);
    bool connected = false;
    session.runBlocking([&] { connected = session.connect(); });
    session.failed_ = !connected;
    return session;
}

void DbSession::runBlocking(const std::function<void()>& call) const
{
    if (runner_)
        runner_(call);
    else
        call();
}

// Replaces the connection only when the new one is up; results made earlier keep theirs.
bool DbSession::connect()
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return false;
    std::shared_ptr<MYSQL> owned(handle, MysqlCloser{});
    setOptions(handle, options_);
    if (!mysql_real_connect(handle, host_.c_str(), user_.c_str(), password_.c_str(), nullptr, options_.port, nullptr,
                            0)) {
        if (mysql_errno(handle) == CR_SSL_CONNECTION_ERROR)
            connectFailure_ = mysql_error(handle);
        return false;
    }
    keepFromChildProcesses(handle);
    // Should a library installed later settle for a plain connection after all, the
    // account has gone out, but the session still keeps to its mode.
    if ((options_.tls == TlsMode::Required || options_.tls == TlsMode::Verify) && !mysql_get_ssl_cipher(handle)) {
        connectFailure_ = "the server offers no TLS";
        return false;
    }
    // The data keeps Spanish texts; the server's default character set may not hold them.
    if (mysql_set_character_set(handle, "utf8mb4") != 0)
        return false;
    connectFailure_.clear();
    connection_ = std::move(owned);
    return true;
}

std::string DbSession::Error()
{
    failed_ = false;
    if (!connection_)
        return connectFailure_.empty() ? "No connection to server" : "No connection to server: " + connectFailure_;
    return mysql_error(connection_.get());
}

bool DbSession::SelectDB(const std::string& name)
{
    failed_ = false;
    bool selected = false;
    if (connection_)
        runBlocking([&] { selected = mysql_select_db(connection_.get(), name.c_str()) == 0; });
    if (!selected) {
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
    const unsigned long length = connection_
                                     ? mysql_real_escape_string(connection_.get(), out.data(), text.data(), text.size())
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

    bool failed = false;
    ResultHandle stored;
    runBlocking([&] {
        // With its length: a NUL inside the statement is sent, not taken for its end.
        const auto send = [&] { return mysql_real_query(connection_.get(), sql.data(), sql.size()) == 0; };
        const auto sent = std::chrono::steady_clock::now();
        failed = !send();
        // A server restart or an idle timeout should not cost the user the rest of the
        // run: connect once more, as the session did, and send the statement again.
        // A server that fell silent past the timeout would keep a new connection waiting
        // as long again: that failure stands.
        const bool silent = std::chrono::steady_clock::now() - sent >= std::chrono::seconds(options_.timeoutSeconds);
        if (failed && connectionLost(connection_.get()) && !silent && connect()) {
            if (databaseName_.empty() || mysql_select_db(connection_.get(), databaseName_.c_str()) == 0)
                failed = !send();
        }
        if (!failed) {
            stored.reset(mysql_store_result(connection_.get()));
            // No result set is fine for a statement that makes none. For one that has
            // one, or when the transfer broke off (the library then forgets how many
            // columns there were), it must not pass for an empty answer.
            if (!stored && (mysql_field_count(connection_.get()) != 0 || mysql_errno(connection_.get()) != 0))
                failed = true;
        }
    });
    MYSQL* handle = connection_.get();
    if (failed) {
        result.failed_ = true;
        result.lost_ = connectionLost(handle);
        result.error_ = mysql_error(handle);
        failed_ = true;
        return result;
    }
    if (stored) {
        result.rowCount_ = mysql_num_rows(stored.get());
        ColumnList columns = describeColumns(stored.get());
        result.stored_ = std::make_shared<StoredResult>(connection_, std::move(stored), std::move(columns));
        result.position(1);
    }
    return result;
}
