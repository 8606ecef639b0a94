#pragma once

#include "common/cancellation.h"
#include "common/secret.h"
#include "data/dbsession.h"

#include <optional>
#include <string>

// The session as start-up (MAIN) uses it: each step sets a failure flag and returns
// nothing or whether it worked, and the error text, whose reading clears the flag, says
// why the last one failed. A layer over the session's steps, which give their failure
// back as an Outcome; the search and the catalogue use those through session().
class FlaggedSession {
public:
    FlaggedSession() = default;

    // Connects as DbSession::connect; NetErr() tells whether a server answered. A session
    // whose connect failed has no connection for good.
    static FlaggedSession New(const std::string& host, const std::string& user, const Secret& password,
                              const ConnectionOptions& options = {}, Cancellation* cancellation = nullptr);

    bool NetErr() const { return flagged_; }
    // Without a connection, "No connection to server", then on lines of their own why
    // each server failed (after its address when there are several); else why the last
    // step failed, empty after one that worked.
    std::string Error();
    bool SelectDB(const std::string& name, Cancellation* cancellation = nullptr);
    // Why the last step failed, as the session gave it; none after one that worked.
    const std::optional<SessionFailure>& failure() const { return failure_; }

    DbSession& session() { return session_; }

private:
    DbSession session_;
    bool connected_ = false;
    bool flagged_ = true;
    std::optional<SessionFailure> failure_;
};
