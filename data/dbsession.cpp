#include "data/dbsession.h"

#include "common/programerror.h"
#include "data/kerberoscredentials_p.h"
#include "data/socketinheritance_p.h"
#include "data/socketwait_p.h"
#include "data/storedresult_p.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A server that accepts the connection but does not answer is given this long.
constexpr unsigned kConnectTimeoutSeconds = 10;
// The server of a list that answered last was up a moment ago: asked again first after
// a lost link, it has this long before the list is tried from its start.
constexpr unsigned kAnsweredLastTimeoutSeconds = 2;
// How long the short connection that ends a cancelled statement may take, and how long
// the server then has to let go of the statement before the link is dropped instead.
constexpr unsigned kKillTimeoutSeconds = 2;
constexpr auto kCancelGrace = std::chrono::seconds(3);
// A goodbye is one small packet; a server that does not take it is not waited for.
constexpr auto kGoodbyeWait = std::chrono::milliseconds(200);
// The password only ever leaves in a hashed exchange: a server, or something posing as
// one, that asks for it in the clear is refused.
constexpr const char* kHashingAuthentications = "mysql_native_password,client_ed25519,caching_sha2_password";
// The library's GSSAPI method (SSPI on Windows), the only one a Kerberos logon offers, and
// the kind of plugin it is (MYSQL_CLIENT_AUTHENTICATION_PLUGIN, whose header Debian's
// libmariadb-dev leaves unusable).
constexpr const char* kKerberosAuthentication = "auth_gssapi_client";
constexpr int kAuthenticationPlugin = 2;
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

SessionFailure malformed(std::string why) { return {SessionFailure::Kind::Malformed, std::move(why)}; }

std::string named(std::string_view column)
{
    // Built by appending: GCC 12 warns (falsely, -Wrestrict) about "'" + std::string.
    std::string text(1, '\'');
    text.append(column).push_back('\'');
    return text;
}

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
                malformed("column " + named(c.name) + " declares " + std::to_string(field->length) + " bytes"));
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
            return Outcome<NeededColumns, SessionFailure>::failure(
                malformed("column " + named(need.name) + " is missing"));
        const TypeLetter letter = typeLetterOf((*columns)[static_cast<std::size_t>(at)].type);
        if (need.letter && letter != *need.letter)
            return Outcome<NeededColumns, SessionFailure>::failure(
                malformed("column " + named(need.name) + " is not of the expected class"));
        found.emplace_back(static_cast<std::size_t>(at), letter);
    }
    return found;
}

// Whether every needed field of a row is a value of its column's class, as any server
// writes it.
Outcome<void, SessionFailure> checkFields(const MYSQL_ROW row, const unsigned long* lengths, const ColumnList& columns,
                                          const NeededColumns& needed)
{
    for (const auto& [at, letter] : needed)
        if (row[at] && !isValueOf(letter, std::string_view(row[at], lengths[at])))
            return Outcome<void, SessionFailure>::failure(
                malformed("a value of " + named((*columns)[at].name) + " is not of its class"));
    return {};
}

// Over TLS a link that breaks shows as a TLS error; on a connection that was up, it
// means the same as a lost one. A reply beyond the largest packet leaves the link in
// the middle of it.
bool lostCode(unsigned code)
{
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SSL_CONNECTION_ERROR ||
           code == CR_NET_PACKET_TOO_LARGE;
}

std::string endpointText(const ServerEndpoint& server)
{
    const bool ipv6 = server.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

// --- waiting -------------------------------------------------------------------------

// What the library's waits on this thread watch during one step: the step's
// cancellation and the wake its cancel raises, and once a statement is on its way, how
// long the server is given after a cancel to end it. A wait with `giveUpAt` passed ends
// as a failure. Each wait lasts at most `limit` (0: no end): the library's TLS layer
// hands its waits the timeout in seconds where milliseconds are meant, so the session
// keeps the timeout itself.
struct WaitWatch {
    const Cancellation* cancellation = nullptr;
    const SocketWake* wake = nullptr;
    bool statementOnItsWay = false;
    std::optional<Clock::time_point> giveUpAt;
    std::chrono::seconds limit{0};
};
thread_local WaitWatch* tWatch = nullptr;

// The library's every wait on the socket of a session's connection: connecting, reading
// and writing, in the clear or over TLS. Its answers are poll()'s. Until the cancel the
// wait watches the step's wake beside the socket, and ends the moment it is raised;
// after it, it waits on the socket alone for the server to let go of the statement.
int waitOnSocket(my_socket socket, my_bool forReading, int timeoutMs)
{
    const Clock::duration timeout = tWatch ? Clock::duration(tWatch->limit) : std::chrono::milliseconds(timeoutMs);
    const Clock::time_point deadline =
        timeout > Clock::duration::zero() ? Clock::now() + timeout : Clock::time_point::max();
    for (;;) {
        const Clock::time_point now = Clock::now();
        WaitWatch* watch = tWatch;
        if (watch && watch->cancellation && watch->cancellation->cancelled() && !watch->giveUpAt)
            watch->giveUpAt = watch->statementOnItsWay ? now + kCancelGrace : now;
        const Clock::time_point giveUpAt = watch && watch->giveUpAt ? *watch->giveUpAt : Clock::time_point::max();
        if (now >= giveUpAt)
            return -1;
        if (now >= deadline)
            return 0;
        const Clock::time_point end = std::min(deadline, giveUpAt);
        const int milliseconds = end == Clock::time_point::max()
                                     ? -1
                                     : static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                                           std::chrono::ceil<std::chrono::milliseconds>(end - now).count(),
                                           std::numeric_limits<int>::max()));
        const int ready =
            pollSocket(socket, forReading != 0, milliseconds, watch && !watch->giveUpAt ? watch->wake : nullptr);
        if (ready != 0)
            return ready;
    }
}

void setOptions(MYSQL* handle, const ConnectionOptions& options, unsigned connectTimeout, unsigned timeout)
{
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    mysql_optionsv(handle, MYSQL_OPT_MAX_ALLOWED_PACKET, &kLargestPacket);
    if (options.login == LoginMethod::Kerberos) {
        // The restriction is held against the method the server's greeting names, its
        // default, before the account is even sent: the exchange must begin with GSSAPI.
        mysql_optionsv(handle, MARIADB_OPT_RESTRICTED_AUTH, kKerberosAuthentication);
        mysql_optionsv(handle, MYSQL_DEFAULT_AUTH, kKerberosAuthentication);
    } else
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

// What goes to the server as the password: nothing at all for a Kerberos logon.
const char* passwordFor(const ConnectionOptions& options, const Secret& password)
{
    return options.login == LoginMethod::Kerberos ? nullptr : password.c_str();
}

// Why the server did not take a Kerberos logon, from the connect's failure; none when
// the failure was no part of it (a link, a timeout). `why` is the library's message,
// replaced where it would show what it should not.
std::optional<SignOnProblem> signOnProblem(MYSQL* handle, std::string& why)
{
    switch (mysql_errno(handle)) {
    case CR_PLUGIN_NOT_ALLOWED:
        // The library names the method the server switched to from a buffer it has
        // reused by then: its message shows whatever bytes are there.
        why = "the server offers no GSSAPI logon for this account";
        return SignOnProblem::NotAccepted;
    case ER_PLUGIN_IS_NOT_LOADED:
        return SignOnProblem::NoServerPlugin;
    case ER_ACCESS_DENIED_ERROR:
        return SignOnProblem::Denied;
    case ER_UNKNOWN_ERROR:
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
        if (!mysql_client_find_plugin(handle, kKerberosAuthentication, kAuthenticationPlugin))
            return SignOnProblem::NoClientPlugin;
        return credentialsProblem(why);
    default:
        return std::nullopt;
    }
}

// Problems of this computer's own, which every other server of a list would meet too.
bool onThisComputer(SignOnProblem problem)
{
    return problem == SignOnProblem::NoTicket || problem == SignOnProblem::TicketExpired ||
           problem == SignOnProblem::NoClientPlugin;
}

// Who ends a cancelled statement on the server: the server and account the statement's
// connection reached, that server's identity, and the connection's id there. Filled by
// the step's thread as the statement goes out, read by the thread that cancels.
struct KillOrder {
    std::mutex lock;
    unsigned long connectionId = 0;  // 0: no statement on its way
    ServerEndpoint server;
    std::string serverIdentity;
    std::string user;
    Secret password;
    ConnectionOptions options;
    std::thread killer;
};

// The library keeps a copy of the password with the connection, for a reconnect or a
// change of user of its own, neither of which the session asks for: it goes once
// connecting is over.
void forgetPassword(MYSQL* handle)
{
    if (handle->passwd)
        wipe(handle->passwd, std::strlen(handle->passwd));
}

// What tells a server from the others that the same address may reach (a load balancer,
// a name with several addresses, each node of a cluster): its unique id, server_uid on
// MariaDB and server_uuid on MySQL, with its host name and port. Empty when the server
// offers none of them; none when the statement failed with the link.
std::optional<std::string> serverIdentity(MYSQL* handle)
{
    static constexpr std::string_view kShow =
        "SHOW GLOBAL VARIABLES WHERE Variable_name IN ('server_uid', 'server_uuid', 'hostname', 'port')";
    if (mysql_real_query(handle, kShow.data(), kShow.size()) != 0)
        return lostCode(mysql_errno(handle)) ? std::nullopt : std::optional<std::string>("");
    const ResultHandle result(mysql_store_result(handle));
    if (!result)
        return mysql_errno(handle) != 0 ? std::nullopt : std::optional<std::string>("");
    std::string identity;
    if (mysql_num_fields(result.get()) != 2)
        return identity;
    while (const MYSQL_ROW row = mysql_fetch_row(result.get()))
        if (row[0] && row[1])
            identity.append(row[0]).append("=").append(row[1]).append("\n");
    return identity;
}

// "KILL QUERY" over a connection of its own, as the command-line client does on Ctrl+C,
// once that connection is known to have reached the statement's server: behind a load
// balancer it may land on another, where the same id is another connection, perhaps
// another computer's of the same account. Nothing to do when it fails or lands
// elsewhere: the step then drops its link.
void killStatement(const ServerEndpoint& server, const std::string& identity, const std::string& user,
                   const Secret& password, const ConnectionOptions& options, unsigned long connectionId)
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return;
    const std::unique_ptr<MYSQL, MysqlCloser> owned(handle);
    setOptions(handle, options, kKillTimeoutSeconds, kKillTimeoutSeconds);
    const bool connected = mysql_real_connect(handle, server.host.c_str(), user.c_str(), passwordFor(options, password),
                                              nullptr, server.port, nullptr, 0);
    forgetPassword(handle);
    if (!connected || identity.empty() || serverIdentity(handle) != identity)
        return;
    const std::string kill = "KILL QUERY " + std::to_string(connectionId);
    mysql_real_query(handle, kill.data(), kill.size());
}

// How the connection reads a literal's content: the library escapes for the connection's
// character set, and for NO_BACKSLASH_ESCAPES as the server's last reply on it reported
// its mode.
DbSession::LiteralEscape escapeFor(MYSQL* handle)
{
    return [handle](std::string_view text) {
        std::string out(text.size() * 2 + 1, '\0');
        out.resize(mysql_real_escape_string(handle, out.data(), text.data(), text.size()));
        return out;
    };
}

}  // namespace

// One blocking step of the session on the calling thread: while it lasts, the library's
// waits watch its cancellation, and a cancel wakes the wait at once and sends the
// statement on its way, if any, its end on the server. The step ends only after that has
// been sent.
class DbSession::Step {
public:
    Step(const DbSession& session, Cancellation* cancellation)
        : inUse_(*session.inUse_),
          previous_(tWatch),
          cancellation_(cancellation),
          wake_(cancellation ? std::make_unique<SocketWake>() : nullptr)
    {
        if (inUse_.exchange(true))
            throw ProgramError("DbSession", "DbSession: a step began while another one ran");
        watch_.cancellation = cancellation;
        watch_.wake = wake_.get();
        watch_.limit = std::chrono::seconds(session.options_.timeoutSeconds);
        tWatch = &watch_;
        if (cancellation) {
            order_ = std::make_shared<KillOrder>();
            hook_ = cancellation->attach([order = order_, wake = wake_.get()] {
                wake->raise();
                const std::lock_guard guard(order->lock);
                if (order->connectionId != 0 && !order->killer.joinable())
                    order->killer = std::thread(killStatement, order->server, order->serverIdentity, order->user,
                                                order->password, order->options, order->connectionId);
            });
        }
    }
    ~Step()
    {
        hook_ = {};
        if (order_ && order_->killer.joinable())
            order_->killer.join();
        tWatch = previous_;
        inUse_ = false;
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    bool cancelled() const { return cancellation_ && cancellation_->cancelled(); }

    // A statement goes out on the session's connection: a cancel from now on is sent to
    // the server it reached. False when the step was cancelled already: nothing goes out.
    bool statementGoesOut(const DbSession& session)
    {
        if (order_) {
            const std::lock_guard guard(order_->lock);
            order_->connectionId = mysql_thread_id(session.connection_.get());
            order_->server = session.servers_[session.answered_.value_or(0)];
            order_->serverIdentity = session.serverIdentity_;
            order_->user = session.user_;
            order_->password = session.password_;
            order_->options = session.options_;
        }
        watch_.statementOnItsWay = true;
        return !cancelled();
    }

    // The statement failed before the server took it: a cancel from now on has nothing
    // to end there, and a wait ends at once.
    void statementGone()
    {
        if (order_) {
            const std::lock_guard guard(order_->lock);
            order_->connectionId = 0;
        }
        watch_.statementOnItsWay = false;
        watch_.giveUpAt.reset();
    }

    // Past the end of a goodbye's short wait, the library gives up.
    void giveUpAfter(Clock::duration wait) { watch_.giveUpAt = Clock::now() + wait; }

    // How long each wait may last from now on: the connect timeout while connecting,
    // the session's timeout after.
    void waitUpTo(unsigned seconds) { watch_.limit = std::chrono::seconds(seconds); }

private:
    std::atomic<bool>& inUse_;
    WaitWatch watch_;
    WaitWatch* previous_;
    Cancellation* cancellation_;
    std::unique_ptr<SocketWake> wake_;
    std::shared_ptr<KillOrder> order_;
    Cancellation::Hook hook_;
};

// The reply of a statement that went out: its result set, if it made one, with the
// columns described and the needed ones found.
struct DbSession::Reply {
    ResultHandle result;
    ColumnList columns;
    NeededColumns needed;
};

Outcome<DbSession, SessionFailure> DbSession::connect(const std::string& host, const std::string& user,
                                                      const Secret& password, const ConnectionOptions& options,
                                                      Cancellation* cancellation)
{
    DbSession session;
    session.servers_ = serverEndpoints(host, options.port);
    session.user_ = user;
    session.password_ = password;
    session.options_ = options;
    {
        Step step(session, cancellation);
        if (!session.connectToList(step))
            return Outcome<DbSession, SessionFailure>::failure(session.noConnection(step));
    }
    return session;
}

template <typename T>
Outcome<T, SessionFailure> DbSession::failed(SessionFailure failure, bool linkSurvives)
{
    if (!linkSurvives)
        dropConnection();
    return Outcome<T, SessionFailure>::failure(std::move(failure));
}

// What is left of a lost link is closed at once, so the server sees the end of it; the
// next statement connects again.
void DbSession::dropConnection()
{
    if (connection_)
        reconnectFirst_ = true;
    connection_.reset();
}

// The library would start a list from its first server on every connect, and a first
// server that is down without refusing would cost the whole connect timeout each time;
// so after a lost link the server that answered last is asked first, on its own. Every
// server of a list is asked in turn, whatever made the one before fail.
bool DbSession::connectToList(Step& step)
{
    connectFailures_.clear();
    signOnProblem_.reset();
    const bool several = servers_.size() > 1;
    std::string why;
    std::optional<SignOnProblem> problem;
    // Whether the failure ends the list: a cause of this computer's own.
    const auto failedAt = [&](std::size_t i) {
        connectFailures_.push_back(several ? endpointText(servers_[i]) + ": " + why : why);
        // A cause of this computer's own is the one to tell: a server met before it may
        // not even have asked for a ticket.
        if (problem && (!signOnProblem_ || onThisComputer(*problem)))
            signOnProblem_ = problem;
        return problem && onThisComputer(*problem);
    };
    if (answered_ && *answered_ != 0) {
        if (connectTo(step, servers_[*answered_], kAnsweredLastTimeoutSeconds, why, problem))
            return true;
        if (problem && onThisComputer(*problem)) {
            failedAt(*answered_);
            return false;
        }
    }
    for (std::size_t i = 0; i < servers_.size() && !step.cancelled(); ++i) {
        if (connectTo(step, servers_[i], kConnectTimeoutSeconds, why, problem)) {
            answered_ = i;
            connectFailures_.clear();
            signOnProblem_.reset();
            return true;
        }
        if (failedAt(i))
            break;
    }
    return false;
}

// Replaces the connection only when the new one is up; results made earlier keep theirs.
bool DbSession::connectTo(Step& step, const ServerEndpoint& server, unsigned connectTimeout, std::string& why,
                          std::optional<SignOnProblem>& problem)
{
    problem.reset();
    MYSQL* handle = mysql_init(nullptr);
    if (!handle) {
        why = "out of memory";
        return false;
    }
    std::shared_ptr<MYSQL> owned(handle, MysqlCloser{});
    setOptions(handle, options_, connectTimeout, options_.timeoutSeconds);
    mysql_optionsv(handle, MARIADB_OPT_IO_WAIT, reinterpret_cast<void*>(&waitOnSocket));
    step.waitUpTo(connectTimeout);
    const bool connected = mysql_real_connect(handle, server.host.c_str(), user_.c_str(),
                                              passwordFor(options_, password_), nullptr, server.port, nullptr, 0);
    step.waitUpTo(options_.timeoutSeconds);
    forgetPassword(handle);
    if (!connected) {
        why = mysql_error(handle);
        if (options_.login == LoginMethod::Kerberos && !step.cancelled())
            problem = signOnProblem(handle, why);
        return false;
    }
    keepFromChildProcesses(handle);
    waitThroughCallback(handle);
    // Should a library installed later settle for a plain connection after all, the
    // account has gone out, but the session still keeps to its mode.
    if ((options_.tls == TlsMode::Required || options_.tls == TlsMode::Verify) && !mysql_get_ssl_cipher(handle)) {
        why = "the server offers no TLS";
        return false;
    }
    // The data keeps Spanish texts; the server's default character set may not hold them.
    if (mysql_set_character_set(handle, "utf8mb4") != 0) {
        why = mysql_error(handle);
        return false;
    }
    std::optional<std::string> identity = serverIdentity(handle);
    if (!identity) {
        why = mysql_error(handle);
        return false;
    }
    serverIdentity_ = std::move(*identity);
    connection_ = std::move(owned);
    return true;
}

// A connection to send on: the one there is, or a new one in place of one that was lost,
// in the state the old one was in.
Outcome<void, SessionFailure> DbSession::ready(Step& step)
{
    if (connection_)
        return {};
    if (!reconnectFirst_)
        return failed<void>({SessionFailure::Kind::Lost, noConnectionText()}, false);
    if (!connectToList(step))
        return failed<void>(noConnection(step), false);
    reconnectFirst_ = false;
    if (!databaseName_.empty() && mysql_select_db(connection_.get(), databaseName_.c_str()) != 0)
        return failed<void>({SessionFailure::Kind::Lost, mysql_error(connection_.get())}, false);
    return {};
}

// Sends the statement and reads its reply's head: for a stored result every row, checked;
// for a streamed one the columns, the rows left on the link. With its length: a NUL inside
// the statement is sent, not taken for its end.
Outcome<DbSession::Reply, SessionFailure> DbSession::send(const StatementWriter& write,
                                                          std::span<const ColumnNeed> needs, bool stored, Step& step)
{
    using Sent = Outcome<Reply, SessionFailure>;
    const auto goesOut = [&] { return step.statementGoesOut(*this); };
    const auto failure = [&](bool linkSurvives) {
        MYSQL* handle = connection_.get();
        const unsigned code = mysql_errno(handle);
        if (step.cancelled())
            return failed<Reply>({SessionFailure::Kind::Cancelled, mysql_error(handle)},
                                 code == 0 || code == ER_QUERY_INTERRUPTED);
        if (lostCode(code))
            return failed<Reply>({SessionFailure::Kind::Lost, mysql_error(handle)}, false);
        return failed<Reply>({SessionFailure::Kind::Refused, mysql_error(handle)}, linkSurvives);
    };
    if (!goesOut())
        return failed<Reply>({SessionFailure::Kind::Cancelled, {}}, true);
    std::string sql = write(escapeFor(connection_.get()));
    const auto sent = Clock::now();
    if (mysql_real_query(connection_.get(), sql.data(), sql.size()) != 0) {
        // A server restart or an idle timeout should not cost the user the rest of the run:
        // connect once more, as the session did, and send the statement again. A server
        // that fell silent past the timeout would keep a new connection waiting as long
        // again, and a step that was cancelled is to stay broken off: those failures stand.
        const bool silent = Clock::now() - sent >= std::chrono::seconds(options_.timeoutSeconds);
        if (!lostCode(mysql_errno(connection_.get())) || silent || step.cancelled())
            return failure(true);
        step.statementGone();
        dropConnection();
        if (Outcome<void, SessionFailure> again = ready(step); !again)
            return Sent::failure(again.error());
        if (!goesOut())
            return failed<Reply>({SessionFailure::Kind::Cancelled, {}}, true);
        sql = write(escapeFor(connection_.get()));
        if (mysql_real_query(connection_.get(), sql.data(), sql.size()) != 0)
            return failure(true);
    }
    MYSQL* handle = connection_.get();
    Reply reply;
    reply.result.reset(stored ? mysql_store_result(handle) : mysql_use_result(handle));
    if (!reply.result) {
        // No result set is fine for a statement that makes none. For one that has one,
        // or when the transfer broke off, it must not pass for an empty answer.
        if (mysql_errno(handle) != 0 || mysql_field_count(handle) != 0)
            return failure(true);
        if (!needs.empty())
            return failed<Reply>(malformed("no rows come"), true);
        return reply;
    }
    Outcome<ColumnList, SessionFailure> columns = describeColumns(reply.result.get());
    Outcome<NeededColumns, SessionFailure> needed =
        columns ? neededColumns(*columns, needs) : Outcome<NeededColumns, SessionFailure>::failure(columns.error());
    if (needed && stored) {
        MYSQL_RES* result = reply.result.get();
        while (const MYSQL_ROW row = mysql_fetch_row(result))
            if (Outcome<void, SessionFailure> fields = checkFields(row, mysql_fetch_lengths(result), *columns, *needed);
                !fields)
                return failed<Reply>(fields.error(), false);
        mysql_data_seek(result, 0);
    }
    if (!needed) {
        // Freeing a streamed result would first read every row still on its way.
        if (!stored)
            mariadb_cancel(handle);
        return failed<Reply>(needed.error(), false);
    }
    reply.columns = std::move(*columns);
    reply.needed = std::move(*needed);
    return reply;
}

Outcome<void, SessionFailure> DbSession::selectDatabase(const std::string& name, Cancellation* cancellation)
{
    const Step step(*this, cancellation);
    if (!connection_)
        return failed<void>({SessionFailure::Kind::Lost, noConnectionText()}, false);
    if (mysql_select_db(connection_.get(), name.c_str()) != 0) {
        databaseName_.clear();
        const unsigned code = mysql_errno(connection_.get());
        const SessionFailure::Kind kind = !lostCode(code)    ? SessionFailure::Kind::Refused
                                          : step.cancelled() ? SessionFailure::Kind::Cancelled
                                                             : SessionFailure::Kind::Lost;
        return failed<void>({kind, mysql_error(connection_.get())}, !lostCode(code));
    }
    databaseName_ = name;
    return {};
}

Outcome<QueryResult, SessionFailure> DbSession::run(const std::string& sql, std::span<const ColumnNeed> needs,
                                                    Cancellation* cancellation)
{
    return run([&sql](const LiteralEscape&) { return sql; }, needs, cancellation);
}

Outcome<QueryResult, SessionFailure> DbSession::run(const StatementWriter& write, std::span<const ColumnNeed> needs,
                                                    Cancellation* cancellation)
{
    Step step(*this, cancellation);
    if (Outcome<void, SessionFailure> up = ready(step); !up)
        return Outcome<QueryResult, SessionFailure>::failure(up.error());
    Outcome<Reply, SessionFailure> sent = send(write, needs, true, step);
    if (!sent)
        return Outcome<QueryResult, SessionFailure>::failure(sent.error());
    if (step.cancelled())
        return failed<QueryResult>({SessionFailure::Kind::Cancelled, {}}, true);
    QueryResult result;
    if (sent->result) {
        result.rowCount_ = mysql_num_rows(sent->result.get());
        result.stored_ = std::make_shared<StoredResult>(connection_, std::move(sent->result), std::move(sent->columns));
        result.position(1);
    }
    return result;
}

Outcome<void, SessionFailure> DbSession::stream(const std::string& sql, std::span<const ColumnNeed> needs,
                                                const RowTaker& take, Cancellation* cancellation)
{
    return stream([&sql](const LiteralEscape&) { return sql; }, needs, take, cancellation);
}

Outcome<void, SessionFailure> DbSession::stream(const StatementWriter& write, std::span<const ColumnNeed> needs,
                                                const RowTaker& take, Cancellation* cancellation)
{
    Step step(*this, cancellation);
    if (Outcome<void, SessionFailure> up = ready(step); !up)
        return up;
    Outcome<Reply, SessionFailure> sent = send(write, needs, false, step);
    if (!sent)
        return Outcome<void, SessionFailure>::failure(sent.error());
    MYSQL* handle = connection_.get();
    MYSQL_RES* streamed = sent->result.get();
    std::optional<SessionFailure> bad;
    if (streamed) {
        ResultRow row(nullptr, sent->columns, {});
        bool taking = true;
        // After a cancel no row is taken; the rest of the reply is read and left, until the
        // server, told to end the statement, ends it, or the step gives up on it.
        while (const MYSQL_ROW raw = mysql_fetch_row(streamed)) {
            taking = taking && !step.cancelled();
            if (!taking)
                continue;
            const unsigned long* lengths = mysql_fetch_lengths(streamed);
            if (Outcome<void, SessionFailure> fields = checkFields(raw, lengths, sent->columns, sent->needed);
                !fields) {
                bad = fields.error();
                // Freeing the result would first read every row still on its way.
                mariadb_cancel(handle);
                break;
            }
            row.fields_.assign(sent->columns->size(), std::string_view());
            for (std::size_t i = 0; i < row.fields_.size(); ++i)
                if (raw[i])
                    row.fields_[i] = std::string_view(raw[i], lengths[i]);
            take(row);
        }
    }
    const unsigned code = mysql_errno(handle);
    const std::string text = mysql_error(handle);
    sent->result.reset();
    if (bad)
        return failed<void>(std::move(*bad), false);
    if (step.cancelled())
        return failed<void>({SessionFailure::Kind::Cancelled, text}, code == 0 || code == ER_QUERY_INTERRUPTED);
    if (code != 0)
        return failed<void>({lostCode(code) ? SessionFailure::Kind::Lost : SessionFailure::Kind::Refused, text},
                            !lostCode(code));
    return {};
}

SessionFailure DbSession::noConnection(const Step& step) const
{
    if (step.cancelled())
        return {SessionFailure::Kind::Cancelled, noConnectionText()};
    if (signOnProblem_)
        return {SessionFailure::Kind::SignOn, noConnectionText(), *signOnProblem_, user_};
    return {SessionFailure::Kind::Lost, noConnectionText()};
}

std::string DbSession::noConnectionText() const
{
    std::string text = "No connection to server";
    for (const std::string& why : connectFailures_)
        text += "\n" + why;
    return text;
}

void DbSession::close()
{
    Step step(*this, nullptr);
    step.giveUpAfter(kGoodbyeWait);
    connection_.reset();
    reconnectFirst_ = false;
}
