#pragma once

#include "queryresult.h"
#include "tlsmode.h"

#include <functional>
#include <memory>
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

// The one connection to the server. Failures set a flag that the caller tests;
// nothing here throws or shows a message.
class DbSession {
public:
    static DbSession New(const std::string& host, const std::string& user, const std::string& password,
                         unsigned port = 3306);
    static DbSession New(const std::string& host, const std::string& user, const std::string& password,
                         const ConnectionOptions& options, BlockingCallRunner runner = {});

    bool NetErr() const { return failed_; }
    // "No connection to server" without a connection (followed by the reason when the
    // encryption could not be set up), else the library's last error text. Reading it
    // clears the failure flag.
    std::string Error();
    bool SelectDB(const std::string& name);
    QueryResult Query(const std::string& sql);

    // The text as the content of a quoted SQL literal, escaped for the session's
    // connection and its character set, so that no value can change the statement.
    std::string escaped(std::string_view text) const;
    const std::string& databaseName() const { return databaseName_; }
    void setBlockingCallRunner(BlockingCallRunner runner) { runner_ = std::move(runner); }

private:
    bool connect();
    void runBlocking(const std::function<void()>& call) const;

    // Shared with every result made on it: the connection closes with its last owner.
    std::shared_ptr<st_mysql> connection_;
    std::string databaseName_;
    bool failed_ = true;
    std::string host_, user_, password_;
    ConnectionOptions options_;
    BlockingCallRunner runner_;
    std::string connectFailure_;  // why the encryption failed, for Error()
};
