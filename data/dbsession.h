#pragma once

#include "queryresult.h"

#include <memory>
#include <string>
#include <string_view>

struct st_mysql;

// The one connection to the server. Failures set a flag that the caller tests;
// nothing here throws or shows a message.
class DbSession {
public:
    static DbSession New(const std::string& host, const std::string& user, const std::string& password,
                         unsigned port = 3306);

    bool NetErr() const { return failed_; }
    // "No connection to server" without a connection, else the library's last error text.
    // Reading it clears the failure flag.
    std::string Error();
    bool SelectDB(const std::string& name);
    QueryResult Query(const std::string& sql);

    // The text as the content of a quoted SQL literal, escaped for the session's
    // connection and its character set, so that no value can change the statement.
    std::string escaped(std::string_view text) const;
    const std::string& databaseName() const { return databaseName_; }

private:
    bool connect();

    // Shared with every result made on it: the connection closes with its last owner.
    std::shared_ptr<st_mysql> connection_;
    std::string databaseName_;
    bool failed_ = true;
    std::string host_, user_, password_;
    unsigned port_ = 3306;
};
