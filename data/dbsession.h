#pragma once

#include "common/cancellation.h"
#include "common/outcome.h"
#include "common/tlsmode.h"
#include "data/fieldconversion.h"
#include "data/queryresult.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct st_mysql;

// How the session reaches its server beyond the address and the account.
struct ConnectionOptions {
    unsigned port = 3306;
    // Seconds a read or a write may wait on a silent server before the connection
    // counts as lost; a legitimately slow statement keeps data flowing long before.
    unsigned timeoutSeconds = 600;
    TlsMode tls = TlsMode::Preferred;
    std::string caFile;  // for TlsMode::Verify; empty: the system's authorities
};

// Runs one blocking call of the client library to its end. The default runs it in
// place; the program hands in one that keeps its window alive meanwhile.
using BlockingCallRunner = std::function<void(const std::function<void()>& call)>;

// Why a step of the session failed.
struct SessionFailure {
    std::string text;  // the library's message, or what was wrong with the reply
    // The link broke, the server fell silent past the timeout, or it answered in a shape
    // no server gives: the session connects again before its next statement.
    bool connectionLost = false;
};

// A column that the caller of a statement reads: a reply without it, or with it of
// another class, or with a field that is no value of that class, is malformed.
struct ColumnNeed {
    std::string_view name;
    std::optional<TypeLetter> letter;  // none: any class will do
};

// The one connection to the server. Nothing here throws or shows a message.
class DbSession {
public:
    static DbSession New(const std::string& host, const std::string& user, const std::string& password,
                         const ConnectionOptions& options = {}, BlockingCallRunner runner = {});

    // The session's steps, each with its result or why there is none. A cancelled step
    // is broken off where it waits, and the connection with it.
    Outcome<void, SessionFailure> useDatabase(const std::string& name);
    Outcome<QueryResult, SessionFailure> run(const std::string& sql, std::span<const ColumnNeed> needs = {},
                                             Cancellation* cancellation = nullptr);
    // A statement whose rows are handed to `take` one at a time as they arrive, none of
    // them kept: for a result too large to hold whole beside what is made of it. `take`
    // returns false to stop; the rest of the reply is then left unread, and the
    // connection goes with it.
    using RowTaker = std::function<bool(const ResultRow& row)>;
    Outcome<void, SessionFailure> stream(const std::string& sql, std::span<const ColumnNeed> needs,
                                         const RowTaker& take, Cancellation* cancellation = nullptr);
    // Why the last step failed; none when it worked.
    const std::optional<SessionFailure>& lastFailure() const { return lastFailure_; }

    // The program's layer over the steps, as start-up calls it: a failure flag, and an
    // error text whose reading clears the flag.
    bool NetErr() const { return flagged_; }
    // "No connection to server" without a connection, followed by the reason when the
    // encryption could not be set up or the address lists several servers, and then by
    // that list; else the last failure's text, empty after a step that worked.
    std::string Error();
    bool SelectDB(const std::string& name);
    // A failed statement gives an empty result that says it failed.
    QueryResult Query(const std::string& sql);

    // The text as the content of a quoted SQL literal, escaped for the session's
    // connection and its character set, so that no value can change the statement.
    std::string escaped(std::string_view text) const;

private:
    bool connect();
    bool connectTo(const std::string& host, unsigned port, unsigned connectTimeout);
    bool reopen();
    bool send(const std::string& sql, Cancellation* cancellation, Cancellation::Hook& hook);
    void dropConnection();
    std::string noConnectionText() const;
    void runBlocking(const std::function<void()>& call) const;
    template <typename T>
    Outcome<T, SessionFailure> failed(SessionFailure failure);

    // Shared with every result made on it: the connection closes with its last owner.
    std::shared_ptr<st_mysql> connection_;
    std::string databaseName_;  // selected again after a reconnect
    bool flagged_ = true;
    std::optional<SessionFailure> lastFailure_;
    // The link was lost, broken off or given a malformed reply: the session connects again
    // before its next statement.
    bool reconnectFirst_ = false;
    std::string host_, user_, password_;
    ConnectionOptions options_;
    BlockingCallRunner runner_;
    std::string connectFailure_;  // why the encryption or a list of servers failed, for Error()
    // The server that answered the last connect, of the several the address may list.
    std::string answeredHost_;
    unsigned answeredPort_ = 0;
};
