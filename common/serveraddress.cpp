#include "common/serveraddress.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr unsigned kHighestPort = 65535;

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// A host name or an IPv4 address. Anything else the library might read otherwise: a ";"
// or "=" makes the whole text a connection string of options, a "://" a plugin's address.
bool isHostName(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!isNameCharacter(c))
            return false;
    return true;
}

enum class Ipv6 { No, Yes, BadZone };

// An IPv6 address, with an optional "%zone": an interface's name (letters, digits, ".",
// "-", "_") or number, nothing the library could read as more options. The shortest
// address, "::", has two colons.
Ipv6 ipv6Of(std::string_view text)
{
    const std::size_t percent = text.find('%');
    const std::string_view address = text.substr(0, percent);
    if (std::count(address.begin(), address.end(), ':') < 2)
        return Ipv6::No;
    for (const char c : address)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return Ipv6::No;
    return percent == std::string_view::npos || isHostName(text.substr(percent + 1)) ? Ipv6::Yes : Ipv6::BadZone;
}

constexpr char kZone[] = "la zona de la direcci\u00f3n IPv6, tras \u00ab%\u00bb, debe ser el nombre o el n\u00famero "
                         "de una interfaz de red.";

bool isPort(std::string_view text)
{
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size() && port >= 1 && port <= kHighestPort;
}

// One host of a list as the library splits it: "[ipv6]" or a host name, then ":port" or
// nothing, which leaves it ServerPort.
Outcome<void, std::string> checkEntry(std::string_view entry, std::size_t number)
{
    const std::string which = "la entrada " + std::to_string(number) + " de la lista";
    if (entry.empty())
        return Outcome<void, std::string>::failure(which + " est\u00e1 vac\u00eda.");
    std::optional<std::string_view> port;
    if (entry.starts_with('[')) {
        const std::size_t close = entry.find(']');
        const std::string_view rest = close == std::string_view::npos ? entry : entry.substr(close + 1);
        const Ipv6 inside = close == std::string_view::npos ? Ipv6::No : ipv6Of(entry.substr(1, close - 1));
        if (inside == Ipv6::BadZone)
            return Outcome<void, std::string>::failure("en " + which + ", " + kZone);
        if (inside == Ipv6::No || !(rest.empty() || rest.starts_with(':')))
            return Outcome<void, std::string>::failure(which + " no es una direcci\u00f3n IPv6 entre corchetes.");
        if (!rest.empty())
            port = rest.substr(1);
    } else {
        if (ipv6Of(entry) != Ipv6::No)
            return Outcome<void, std::string>::failure(which +
                                                       " es una direcci\u00f3n IPv6: en una lista va entre corchetes.");
        const std::size_t colon = entry.find(':');
        if (!isHostName(entry.substr(0, colon)))
            return Outcome<void, std::string>::failure(which + " no es el nombre ni la direcci\u00f3n de un servidor.");
        if (colon != std::string_view::npos)
            port = entry.substr(colon + 1);
    }
    if (port && !isPort(*port))
        return Outcome<void, std::string>::failure("el puerto de " + which + " debe ser un n\u00famero entre 1 y " +
                                                   std::to_string(kHighestPort) + ".");
    return {};
}

}  // namespace

Outcome<void, std::string> checkServerAddress(std::string_view address)
{
    // The library reads a list only where it finds a comma; a lone host goes to the
    // resolver whole, so a port or brackets there would be part of its name.
    if (address.find(',') == std::string_view::npos) {
        const Ipv6 ipv6 = ipv6Of(address);
        if (isHostName(address) || ipv6 == Ipv6::Yes)
            return {};
        if (ipv6 == Ipv6::BadZone)
            return Outcome<void, std::string>::failure(kZone);
        if (address.find(':') != std::string_view::npos)
            return Outcome<void, std::string>::failure(
                "un solo servidor se indica sin puerto ni corchetes; el puerto va en ServerPort.");
        return Outcome<void, std::string>::failure(
            "debe ser el nombre o la direcci\u00f3n del servidor, o una lista de ellos separados por comas.");
    }
    std::size_t number = 1;
    for (std::size_t start = 0;; ++number) {
        const std::size_t comma = address.find(',', start);
        if (Outcome<void, std::string> entry = checkEntry(address.substr(start, comma - start), number); !entry)
            return entry;
        if (comma == std::string_view::npos)
            return {};
        start = comma + 1;
    }
}

std::vector<ServerEndpoint> serverEndpoints(std::string_view address, unsigned defaultPort)
{
    if (address.find(',') == std::string_view::npos)
        return {{std::string(address), defaultPort}};
    std::vector<ServerEndpoint> servers;
    for (std::size_t start = 0;;) {
        const std::size_t comma = address.find(',', start);
        std::string_view entry = address.substr(start, comma - start);
        std::string_view port;
        if (entry.starts_with('[')) {
            const std::size_t close = entry.find(']');
            port = entry.substr(close + 1);
            entry = entry.substr(1, close - 1);
        } else if (const std::size_t colon = entry.find(':'); colon != std::string_view::npos) {
            port = entry.substr(colon);
            entry = entry.substr(0, colon);
        }
        unsigned number = defaultPort;
        if (port.starts_with(':'))
            std::from_chars(port.data() + 1, port.data() + port.size(), number);
        servers.push_back({std::string(entry), number});
        if (comma == std::string_view::npos)
            return servers;
        start = comma + 1;
    }
}
