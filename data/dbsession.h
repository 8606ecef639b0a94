#pragma once

#include "common/cancellation.h"
#include "common/loginmethod.h"
#include "common/outcome.h"
#include "common/secret.h"
#include "common/serveraddress.h"
#include "common/tlsmode.h"
#include "data/fieldconversion.h"
#include "data/queryresult.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql;

// How the session reaches its server beyond the address and the account.
struct ConnectionOptions {
    unsigned port = 3306;
    // Seconds a read or a write may wait on a silent server before the connection
    // counts as lost; a legitimately slow statement keeps data flowing long before.
    unsigned timeoutSeconds = 600;
    TlsMode tls = TlsMode::Preferred;
    std::string caFile;  // for TlsMode::Verify; empty: the system's authorities
    // Kerberos: the session offers the server the GSSAPI exchange and nothing else, so no
    // password ever goes out, and the password given to connect is not used.
    LoginMethod login = LoginMethod::Password;
};

// Why the server would not take a Kerberos logon.
enum class SignOnProblem {
    NoTicket,        // no Kerberos ticket, or no domain logon on Windows
    TicketExpired,   // the ticket ran out
    NoClientPlugin,  // the library's GSSAPI plugin is not on this computer
    // The server knows no GSSAPI account of that name, or has no GSSAPI: it answers both
    // alike, so as not to tell which accounts exist.
    NotAccepted,
    NoServerPlugin,  // the account logs on by GSSAPI, but the server has not loaded it
    Denied,          // the server refused the ticket: another user's, for one
    Failed,          // Kerberos failed otherwise (the KDC out of reach, a clock off)
};

// Why a step of the session failed.
struct SessionFailure {
    enum class Kind {
        Refused,    // the server answered with an error; the connection stays
        Lost,       // no link, or it broke, or the server fell silent past the timeout
        Cancelled,  // the caller broke the step off
        Malformed,  // the reply has a shape that no server gives
        SignOn,     // a server answered, but would not take the Kerberos logon
    };
    Kind kind;
    std::string text;  // the library's message, or what was wrong with the reply
    // For SignOn: why, and the account that was asked for.
    SignOnProblem signOn = SignOnProblem::Failed;
    std::string account = {};
};

// A column that the caller of a statement reads: a reply without it, or with it of
// another class, or with a field that is no value of that class, is malformed.
struct ColumnNeed {
    std::string_view name;
    std::optional<TypeLetter> letter;  // none: any class will do
};

// The one connection to the server. Every step blocks its caller until the server
// answers, its timeout passes or the step is cancelled, and gives back what it made or
// why it failed; nothing here throws, shows a message or knows of a window. The program
// runs the steps as long work (ui/longwork.h), off the GUI thread.
//
// One owner at a time: the session may pass from thread to thread between steps
// (start-up's work, then each search's), but two threads never use it at once. A step
// given a Cancellation is cancelled from any other thread through it: a wait for a
// connection ends at once; a statement on the server is ended there (KILL QUERY over a
// short second connection, sent only when that connection reached the statement's own
// server: behind a load balancer it may land on another) and the step returns once the
// server has let go of it, or after a few seconds without an answer, dropping the link.
// Either way the step fails as Cancelled and the session is ready for the next one.
class DbSession {
public:
    // No connection: every step fails as Lost.
    DbSession() = default;

    // Connects to the first server of `host` (one, or a comma-separated list tried in
    // order) that answers. When none does, the failure is Lost, its text "No connection
    // to server" and on lines of their own why each server failed (after its address when
    // there are several); SignOn when a server refused the Kerberos logon, and then no
    // further server is tried where the cause is this computer's (no ticket, no plugin),
    // which no other server would see otherwise. A cancel through `cancellation` ends the wait for a server at
    // once, and no further one is tried: the failure is Cancelled.
    static Outcome<DbSession, SessionFailure> connect(const std::string& host, const std::string& user,
                                                      const Secret& password, const ConnectionOptions& options = {},
                                                      Cancellation* cancellation = nullptr);
    // The database that the statements read, selected again after a reconnect. A cancel
    // through `cancellation` breaks off the wait for the server's answer, and the link
    // with it.
    Outcome<void, SessionFailure> selectDatabase(const std::string& name, Cancellation* cancellation = nullptr);

    // A text as the content of a quoted SQL literal, escaped as the connection that sends
    // the statement reads it: in its character set, and by doubling quotes rather than with
    // backslashes where its sql_mode has NO_BACKSLASH_ESCAPES. So no value can change the
    // statement.
    using LiteralEscape = std::function<std::string(std::string_view text)>;
    // A statement that quotes values, written once the connection it goes out on is
    // known: only that connection knows how it reads a literal, and after a lost link the
    // statement goes out again on a new one, perhaps to a server of another mode, written
    // anew for it.
    using StatementWriter = std::function<std::string(const LiteralEscape& escape)>;

    // A statement whose whole result is stored on the client.
    Outcome<QueryResult, SessionFailure> run(const StatementWriter& write, std::span<const ColumnNeed> needs,
                                             Cancellation* cancellation);
    Outcome<QueryResult, SessionFailure> run(const std::string& sql, std::span<const ColumnNeed> needs = {},
                                             Cancellation* cancellation = nullptr);
    // A statement whose rows are handed to `take` one at a time as they arrive, none of
    // them kept: for a result too large to hold whole beside what is made of it. A row
    // lives only during its call.
    using RowTaker = std::function<void(const ResultRow& row)>;
    Outcome<void, SessionFailure> stream(const StatementWriter& write, std::span<const ColumnNeed> needs,
                                         const RowTaker& take, Cancellation* cancellation);
    Outcome<void, SessionFailure> stream(const std::string& sql, std::span<const ColumnNeed> needs,
                                         const RowTaker& take, Cancellation* cancellation);

    // Says goodbye to the server and closes the connection, so the server's log counts
    // an orderly end; it waits on nothing the server does.
    void close();

private:
    struct Reply;
    class Step;

    bool connectToList(Step& step);
    bool connectTo(Step& step, const ServerEndpoint& server, unsigned connectTimeout, std::string& why,
                   std::optional<SignOnProblem>& problem);
    Outcome<void, SessionFailure> ready(Step& step);
    Outcome<Reply, SessionFailure> send(const StatementWriter& write, std::span<const ColumnNeed> needs, bool stored,
                                        Step& step);
    void dropConnection();
    SessionFailure noConnection(const Step& step) const;
    std::string noConnectionText() const;
    template <typename T>
    Outcome<T, SessionFailure> failed(SessionFailure failure, bool linkSurvives);

    // Shared with every result made on it: the connection closes with its last owner.
    std::shared_ptr<st_mysql> connection_;
    std::string databaseName_;  // selected again after a reconnect
    // The link was lost, broken off or given a malformed reply: the session connects again
    // before its next statement.
    bool reconnectFirst_ = false;
    std::vector<ServerEndpoint> servers_;
    std::string user_;
    Secret password_;
    ConnectionOptions options_;
    // Why each server failed at the last connect, for the failure's text.
    std::vector<std::string> connectFailures_;
    // The first Kerberos logon a server refused at the last connect, and why.
    std::optional<SignOnProblem> signOnProblem_;
    // The server that answered the last connect, of the several the address may list,
    // and what tells it from the others the same address may reach.
    std::optional<std::size_t> answered_;
    std::string serverIdentity_;
    // Set while a step runs: a step begun meanwhile is a fault of the program's own.
    std::unique_ptr<std::atomic<bool>> inUse_ = std::make_unique<std::atomic<bool>>(false);
};
