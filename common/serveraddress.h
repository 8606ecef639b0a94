#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why a ServerAddress is not one that the client library can take, in Spanish and
// without repeating any of it; none when it is one. One server is a host name, an IPv4
// address or a bare IPv6 address, its port in ServerPort. Several, tried in that order
// by the library, are separated by commas, each with an optional ":port" and each IPv6
// address in brackets.
std::optional<std::string> serverAddressProblem(std::string_view address);
