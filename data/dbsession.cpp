#include "data/dbsession.h"

#include "common/texthelpers.h"
#include "data/socketinheritance_p.h"
#include "data/storedresult_p.h"

#include <errmsg.h>

#include <chrono>

namespace {

// A server that accepts the connection but does not answer is given this long.
constexpr unsigned kConnectTimeoutSeconds = 10;
// The server of a list that answered last was up a moment ago: asked again first after
// a lost link, it has this long before the list is tried from its start.
constexpr unsigned kAnsweredLastTimeoutSeconds = 2;
// The password only ever leaves in a hashed exchange: a server, or something posing as
// one, that asks for it in the clear is refused.
constexpr const char* kHashingAuthentications = "mysql_native_password,client_ed25519,caching_sha2_password";
// The largest reply the library takes in: a row of these tables is well under a
// kilobyte, so whatever comes near this is no row of ours, and it is refused rather
// than held whole.
constexpr std::size_t kLargestPacket = std::size_t(4) << 20;

// What a real column of each padded type can declare: CHAR holds 255 characters (a SET
// the texts of its 64 members and the commas between them), VARCHAR 65 535 bytes, a
// DATETIME the 26 characters of its text with microseconds. A wider declaration would
// have the layer fill every field to it.
constexpr unsigned long kWidestChar = 255;
constexpr unsigned long kWidestSet = 64 * 256 - 1;
constexpr unsigned long kWidestVarcharBytes = 65535;
constexpr unsigned long kWidestDatetime = 26;

unsigned bytesPerCharacter(const MYSQL_FIELD& field)
{
    const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(field.charsetnr);
    return charset && charset->char_maxlen > 0 ? charset->char_maxlen : 1;
}

bool plausibleWidth(const MYSQL_FIELD& field)
{
    const unsigned long characters = field.length / bytesPerCharacter(field);
    switch (field.type) {
    case MYSQL_TYPE_STRING:
        return characters <= ((field.flags & SET_FLAG) ? kWidestSet : kWidestChar);
    case MYSQL_TYPE_VAR_STRING:
        return field.length <= kWidestVarcharBytes;
    case MYSQL_TYPE_DATETIME:
        return characters <= kWidestDatetime;
    default:
        return true;
    }
}

SessionFailure malformed(const std::string& why) { return {"respuesta mal formada: " + why, true}; }

// The columns as the layer reads them; none, and why, when one declares a width that no
// real column has.
Outcome<ColumnList, SessionFailure> describeColumns(MYSQL_RES* result)
{
    auto columns = std::make_shared<std::vector<ColumnDescriptor>>();
    columns->reserve(mysql_num_fields(result));
    while (const MYSQL_FIELD* field = mysql_fetch_field(result)) {
        ColumnDescriptor& c = columns->emplace_back();
        c.name = field->name ? field->name : "";
        c.type = static_cast<int>(field->type);
        if (!plausibleWidth(*field))
            return Outcome<ColumnList, SessionFailure>::failure(
                malformed("la columna " + quoted(c.name) + " declara " + std::to_string(field->length) + " bytes"));
        // The server gives bytes of the column's character set; the layer fills characters.
        c.width = field->length / bytesPerCharacter(*field);
    }
    return ColumnList(std::move(columns));
}

// Where the caller's needed columns stand in a reply, with each one's class; or why the
// reply does not have them.
using NeededColumns = std::vector<std::pair<std::size_t, TypeLetter>>;
Outcome<NeededColumns, SessionFailure> neededColumns(const ColumnList& columns, std::span<const ColumnNeed> needs)
{
    NeededColumns found;
    for (const ColumnNeed& need : needs) {
        const int at = columnIndexOf(*columns, need.name);
        if (at < 0)
            return Outcome<NeededColumns, SessionFailure>::failure(malformed("falta la columna " + quoted(need.name)));
        const TypeLetter letter = typeLetterOf((*columns)[static_cast<std::size_t>(at)].type);
        if (need.letter && letter != *need.letter)
            return Outcome<NeededColumns, SessionFailure>::failure(
                malformed("la columna " + quoted(need.name) + " no es de la clase esperada"));
        found.emplace_back(static_cast<std::size_t>(at), letter);
    }
    return found;
}

// A needed field that no server writes for its column's class: none when all are well.
std::optional<SessionFailure> badField(const MYSQL_ROW row, const unsigned long* lengths, const ColumnList& columns,
                                       const NeededColumns& needed)
{
    for (const auto& [at, letter] : needed)
        if (row[at] && !isValueOf(letter, std::string_view(row[at], lengths[at])))
            return malformed("un valor de " + quoted((*columns)[at].name) + " no es de su clase");
    return std::nullopt;
}

// What the caller needs of a stored reply: the columns, of their classes, and in every
// row a value of its column's class in each of them.
std::optional<SessionFailure> unmetNeed(const StoredResult* stored, std::span<const ColumnNeed> needs)
{
    if (needs.empty())
        return std::nullopt;
    if (!stored)
        return malformed("no trae filas");
    const Outcome<NeededColumns, SessionFailure> needed = neededColumns(stored->columns, needs);
    if (!needed)
        return needed.error();
    MYSQL_RES* result = stored->result.get();
    mysql_data_seek(result, 0);
    while (const MYSQL_ROW row = mysql_fetch_row(result))
        if (std::optional<SessionFailure> bad = badField(row, mysql_fetch_lengths(result), stored->columns, *needed))
            return bad;
    return std::nullopt;
}

// Over TLS a link that breaks shows as a TLS error; on a connection that was up, it
// means the same as a lost one. A reply beyond the largest packet leaves the link in
// the middle of it.
bool connectionLost(MYSQL* handle)
{
    const unsigned code = mysql_errno(handle);
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SSL_CONNECTION_ERROR ||
           code == CR_NET_PACKET_TOO_LARGE;
}

// The client library's own sign of a list of servers, which it tries in order.
bool namesSeveralServers(const std::string& host) { return host.find(',') != std::string::npos; }

void setOptions(MYSQL* handle, const ConnectionOptions& options, unsigned connectTimeout)
{
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &options.timeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &options.timeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kLargestPacket);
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

// While the hook lives, the user's cancel breaks off whatever the connection waits for.
Cancellation::Hook interruptibleOn(std::shared_ptr<MYSQL> connection, Cancellation* cancellation)
{
    if (!cancellation)
        return {};
    return cancellation->attach([connection] { mariadb_cancel(connection.get()); });
}

}  // namespace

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
    session.flagged_ = !connected;
    return session;
}

void DbSession::runBlocking(const std::function<void()>& call) const
{
    if (runner_)
        runner_(call);
    else
        call();
}

template <typename T>
Outcome<T, SessionFailure> DbSession::failed(SessionFailure failure)
{
    lastFailure_ = failure;
    if (failure.connectionLost)
        dropConnection();
    return Outcome<T, SessionFailure>::failure(std::move(failure));
}

// What is left of a lost link is closed at once, so the server sees the end of it; the
// next statement connects again.
void DbSession::dropConnection()
{
    connection_.reset();
    reconnectFirst_ = true;
}

// With its length: a NUL inside the statement is sent, not taken for its end. `hook` is
// left on the connection the statement went out on, so the user's cancel reaches the reply.
bool DbSession::send(const std::string& sql, Cancellation* cancellation, Cancellation::Hook& hook)
{
    hook = interruptibleOn(connection_, cancellation);
    const auto once = [&] { return mysql_real_query(connection_.get(), sql.data(), sql.size()) == 0; };
    const auto sent = std::chrono::steady_clock::now();
    if (once())
        return true;
    // A server restart or an idle timeout should not cost the user the rest of the run:
    // connect once more, as the session did, and send the statement again. A server that
    // fell silent past the timeout would keep a new connection waiting as long again, and
    // a link the user broke off is to stay broken: those failures stand.
    const bool silent = std::chrono::steady_clock::now() - sent >= std::chrono::seconds(options_.timeoutSeconds);
    const bool cancelled = cancellation && cancellation->cancelled();
    if (!connectionLost(connection_.get()) || silent || cancelled || !reopen())
        return false;
    // The old hook goes first: ending it clears whatever interrupt is set.
    hook = {};
    hook = interruptibleOn(connection_, cancellation);
    return once();
}

// The library starts a list from its first server on every connect, and a first server
// that is down without refusing costs the whole connect timeout each time; so after a
// lost link the server that answered last is asked first, on its own.
bool DbSession::connect()
{
    const bool answeredElsewhere = !answeredHost_.empty() && (answeredHost_ != host_ || answeredPort_ != options_.port);
    if (answeredElsewhere && connectTo(answeredHost_, answeredPort_, kAnsweredLastTimeoutSeconds))
        return true;
    return connectTo(host_, options_.port, kConnectTimeoutSeconds);
}

// Replaces the connection only when the new one is up; results made earlier keep theirs.
bool DbSession::connectTo(const std::string& host, unsigned port, unsigned connectTimeout)
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return false;
    std::shared_ptr<MYSQL> owned(handle, MysqlCloser{});
    setOptions(handle, options_, connectTimeout);
    if (!mysql_real_connect(handle, host.c_str(), user_.c_str(), password_.c_str(), nullptr, port, nullptr, 0)) {
        // After a list, the library's reason is its last server's; the message names them all.
        if (mysql_errno(handle) == CR_SSL_CONNECTION_ERROR || namesSeveralServers(host_))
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
    const char* answeredHost = nullptr;
    unsigned answeredPort = 0;
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_HOST, &answeredHost) == 0 && answeredHost &&
        mariadb_get_infov(handle, MARIADB_CONNECTION_PORT, &answeredPort) == 0) {
        answeredHost_ = answeredHost;
        answeredPort_ = answeredPort;
    }
    connectFailure_.clear();
    connection_ = std::move(owned);
    return true;
}

// A new connection in place of one that was lost, in the state the old one was in.
bool DbSession::reopen()
{
    if (!connect())
        return false;
    reconnectFirst_ = false;
    return databaseName_.empty() || mysql_select_db(connection_.get(), databaseName_.c_str()) == 0;
}

Outcome<void, SessionFailure> DbSession::useDatabase(const std::string& name)
{
    if (!connection_)
        return failed<void>({noConnectionText(), false});
    bool selected = false;
    runBlocking([&] { selected = mysql_select_db(connection_.get(), name.c_str()) == 0; });
    if (!selected) {
        databaseName_.clear();
        return failed<void>({mysql_error(connection_.get()), connectionLost(connection_.get())});
    }
    databaseName_ = name;
    lastFailure_.reset();
    return {};
}

Outcome<QueryResult, SessionFailure> DbSession::run(const std::string& sql, std::span<const ColumnNeed> needs,
                                                    Cancellation* cancellation)
{
    if (!connection_ && !reconnectFirst_)
        return failed<QueryResult>({noConnectionText(), false});

    bool failure = false;
    bool reconnectFailed = false;
    ResultHandle stored;
    runBlocking([&] {
        if (reconnectFirst_ && !reopen()) {
            reconnectFailed = true;
            return;
        }
        Cancellation::Hook hook;
        failure = !send(sql, cancellation, hook);
        if (!failure) {
            stored.reset(mysql_store_result(connection_.get()));
            // No result set is fine for a statement that makes none. For one that has
            // one, or when the transfer broke off (the library then forgets how many
            // columns there were), it must not pass for an empty answer.
            if (!stored && (mysql_field_count(connection_.get()) != 0 || mysql_errno(connection_.get()) != 0))
                failure = true;
        }
    });
    if (reconnectFailed)
        return failed<QueryResult>({noConnectionText(), true});
    if (failure)
        return failed<QueryResult>({mysql_error(connection_.get()),
                                    connectionLost(connection_.get()) || (cancellation && cancellation->cancelled())});

    QueryResult result;
    if (stored) {
        result.rowCount_ = mysql_num_rows(stored.get());
        Outcome<ColumnList, SessionFailure> columns = describeColumns(stored.get());
        if (!columns)
            return failed<QueryResult>(columns.error());
        result.stored_ = std::make_shared<StoredResult>(connection_, std::move(stored), std::move(*columns));
    }
    if (std::optional<SessionFailure> unmet = unmetNeed(result.stored_.get(), needs))
        return failed<QueryResult>(std::move(*unmet));
    if (result.stored_)
        result.position(1);
    lastFailure_.reset();
    return result;
}

Outcome<void, SessionFailure> DbSession::stream(const std::string& sql, std::span<const ColumnNeed> needs,
                                                const RowTaker& take, Cancellation* cancellation)
{
    if (!connection_ && !reconnectFirst_)
        return failed<void>({noConnectionText(), false});

    std::optional<SessionFailure> failure;
    bool unread = false;  // rows left on the link
    runBlocking([&] {
        if (reconnectFirst_ && !reopen()) {
            failure = SessionFailure{noConnectionText(), true};
            return;
        }
        Cancellation::Hook hook;
        const bool sent = send(sql, cancellation, hook);
        // Sending may have connected again.
        MYSQL* handle = connection_.get();
        if (!sent) {
            failure = SessionFailure{mysql_error(handle), connectionLost(handle)};
            return;
        }
        const ResultHandle streamed(mysql_use_result(handle));
        if (!streamed) {
            if (mysql_errno(handle) != 0)
                failure = SessionFailure{mysql_error(handle), connectionLost(handle)};
            else if (!needs.empty())
                failure = malformed("no trae filas");
            return;
        }
        Outcome<ColumnList, SessionFailure> columns = describeColumns(streamed.get());
        Outcome<NeededColumns, SessionFailure> needed =
            columns ? neededColumns(*columns, needs) : Outcome<NeededColumns, SessionFailure>::failure(columns.error());
        if (!needed) {
            failure = needed.error();
            unread = true;
        }
        ResultRow row(nullptr, columns ? *columns : ColumnList(), {});
        while (!failure) {
            const MYSQL_ROW raw = mysql_fetch_row(streamed.get());
            if (!raw) {
                // The end of the rows, or a link that broke on the way.
                if (mysql_errno(handle) != 0)
                    failure = SessionFailure{mysql_error(handle), connectionLost(handle)};
                break;
            }
            const unsigned long* lengths = mysql_fetch_lengths(streamed.get());
            if ((failure = badField(raw, lengths, *columns, *needed))) {
                unread = true;
                break;
            }
            row.fields_.assign((*columns)->size(), std::string_view());
            for (std::size_t i = 0; i < row.fields_.size(); ++i)
                if (raw[i])
                    row.fields_[i] = std::string_view(raw[i], lengths[i]);
            if (!take(row)) {
                unread = true;
                break;
            }
        }
        // Freeing the result would read every row still on its way.
        if (unread)
            mariadb_cancel(handle);
    });
    if (cancellation && cancellation->cancelled())
        failure = SessionFailure{"cancelada", true};
    if (failure)
        return failed<void>(std::move(*failure));
    if (unread)
        dropConnection();
    lastFailure_.reset();
    return {};
}

std::string DbSession::noConnectionText() const
{
    std::string text = "No connection to server";
    if (!connectFailure_.empty())
        text += ": " + connectFailure_;
    if (namesSeveralServers(host_))
        text += " (servers tried in order: " + host_ + ")";
    return text;
}

std::string DbSession::Error()
{
    flagged_ = false;
    if (!connection_ && !reconnectFirst_)
        return noConnectionText();
    return lastFailure_ ? lastFailure_->text : std::string();
}

bool DbSession::SelectDB(const std::string& name)
{
    flagged_ = !useDatabase(name);
    return !flagged_;
}

QueryResult DbSession::Query(const std::string& sql)
{
    Outcome<QueryResult, SessionFailure> ran = run(sql);
    if (ran)
        return std::move(*ran);
    flagged_ = true;
    QueryResult result;
    result.failed_ = true;
    return result;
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
