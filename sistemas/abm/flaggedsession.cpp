#include "sistemas/abm/flaggedsession.h"

FlaggedSession FlaggedSession::New(const std::string& host, const std::string& user, const Secret& password,
                                   const ConnectionOptions& options, Cancellation* cancellation)
{
    FlaggedSession flagged;
    Outcome<DbSession, SessionFailure> connected = DbSession::connect(host, user, password, options, cancellation);
    if (!connected) {
        flagged.failure_ = connected.error();
        return flagged;
    }
    flagged.session_ = std::move(*connected);
    flagged.connected_ = true;
    flagged.flagged_ = false;
    return flagged;
}

std::string FlaggedSession::Error()
{
    flagged_ = false;
    return failure_ ? failure_->text : std::string();
}

bool FlaggedSession::SelectDB(const std::string& name, Cancellation* cancellation)
{
    flagged_ = true;
    // The connect's failure stays the one to tell.
    if (!connected_)
        return false;
    const Outcome<void, SessionFailure> selected = session_.selectDatabase(name, cancellation);
    failure_ = selected ? std::nullopt : std::optional(selected.error());
    flagged_ = !selected;
    return selected.ok();
}
