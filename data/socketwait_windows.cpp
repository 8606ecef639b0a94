#include "data/socketwait_p.h"

#include <winsock2.h>

#include <cerrno>

int pollSocket(my_socket socket, bool forReading, int milliseconds)
{
    WSAPOLLFD watched{socket, static_cast<SHORT>(forReading ? POLLRDNORM : POLLWRNORM), 0};
    const int ready = WSAPoll(&watched, 1, milliseconds);
    // A connection that failed is no socket ready to write: the library here takes the
    // wait's error for the connection's, as select() would report it.
    if (ready > 0 && (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) && !forReading) {
        int error = 0;
        int size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error != 0) {
            WSASetLastError(error);
            errno = error;
            return -1;
        }
    }
    return ready;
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
