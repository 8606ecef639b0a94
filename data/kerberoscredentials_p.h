#pragma once

// Private to the data layer: why this computer could not give the server a Kerberos
// logon, once the library's GSSAPI exchange has failed.

#include "data/dbsession.h"

#include <string_view>

// NoTicket, TicketExpired, or Failed when the user's credentials look usable and the
// cause lies elsewhere (the KDC out of reach, a clock off). The library's plugin keeps
// the details to its message, and on Linux drops the minor code that would tell an
// expired ticket from an unreachable KDC, so the answer comes from asking GSSAPI itself
// where the platform can, from the message's status code where not.
SignOnProblem credentialsProblem(std::string_view libraryMessage);
