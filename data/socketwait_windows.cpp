#include "data/socketwait_p.h"

#include "common/programerror.h"

#include <winsock2.h>

#include <cerrno>
#include <string>

namespace {

[[noreturn]] void noWake(const char* step, int error)
{
    throw ProgramError("DbSession", std::string("DbSession: no socket to end a wait with (") + step + "): error " +
                                        std::to_string(error));
}

}  // namespace

// WSAPoll waits on sockets alone, so the wake is one: a datagram socket of the loopback
// connected to itself, which a raise makes readable by sending itself a byte. Connected,
// it takes datagrams from its own address only. Winsock is started for it here, as the
// first step may come before the library has started it.
SocketWake::SocketWake() : handle_(INVALID_SOCKET)
{
    WSADATA data;
    if (const int started = WSAStartup(MAKEWORD(2, 2), &data); started != 0)
        noWake("WSAStartup", started);
    handle_ = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof self;
    const char* failed = handle_ == INVALID_SOCKET                                                      ? "socket"
                         : bind(handle_, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0    ? "bind"
                         : getsockname(handle_, reinterpret_cast<sockaddr*>(&self), &size) != 0         ? "getsockname"
                         : connect(handle_, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0 ? "connect"
                                                                                                        : nullptr;
    if (failed) {
        const int error = WSAGetLastError();
        if (handle_ != INVALID_SOCKET)
            closesocket(handle_);
        WSACleanup();
        noWake(failed, error);
    }
}

SocketWake::~SocketWake()
{
    closesocket(handle_);
    WSACleanup();
}

void SocketWake::raise()
{
    const char one = 1;
    send(handle_, &one, 1, 0);
}

int pollSocket(my_socket socket, bool forReading, int milliseconds, const SocketWake* wake)
{
    WSAPOLLFD watched[2] = {{socket, static_cast<SHORT>(forReading ? POLLRDNORM : POLLWRNORM), 0},
                            {wake ? wake->handle_ : INVALID_SOCKET, POLLRDNORM, 0}};
    const int ready = WSAPoll(watched, wake ? 2 : 1, milliseconds);
    if (ready <= 0)
        return ready;
    if (watched[0].revents == 0)
        return 0;
    // A connection that failed is no socket ready to write: the library here takes the
    // wait's error for the connection's, as select() would report it.
    if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !forReading) {
        int error = 0;
        int size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error != 0) {
            WSASetLastError(error);
            errno = error;
            return -1;
        }
    }
    return 1;
}

// The library leaves the socket blocking once connected and waits in recv() and send()
// themselves; non-blocking, they report WSAEWOULDBLOCK and the library waits through
// the session's callback, as it does elsewhere.
void waitThroughCallback(MYSQL* handle)
{
    const my_socket socket = mysql_get_socket(handle);
    u_long nonBlocking = 1;
    if (socket != INVALID_SOCKET)
        ioctlsocket(socket, FIONBIO, &nonBlocking);
}
