#pragma once

#include "common/outcome.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a ServerAddress is one that the client library can take; when not, why, in
// Spanish and without repeating any of it. One server is a host name, an IPv4
// address or a bare IPv6 address, its port in ServerPort. Several, tried in that order
// by the library, are separated by commas, each with an optional ":port" and each IPv6
// address in brackets.
Outcome<void, std::string> checkServerAddress(std::string_view address);

// One server of a ServerAddress: a host name or an address (an IPv6 one without its
// brackets), and the port to reach it on.
struct ServerEndpoint {
    std::string host;
    unsigned port = 0;
};

// The servers of a ServerAddress that checkServerAddress accepts, in their order; a
// server given without a port takes `defaultPort`.
std::vector<ServerEndpoint> serverEndpoints(std::string_view address, unsigned defaultPort);
