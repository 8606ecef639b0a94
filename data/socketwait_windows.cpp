#include "data/socketwait_p.h"

#include <winsock2.h>

int pollSocket(my_socket socket, bool forReading, int milliseconds)
{
    WSAPOLLFD watched{socket, static_cast<SHORT>(forReading ? POLLRDNORM : POLLWRNORM), 0};
    return WSAPoll(&watched, 1, milliseconds);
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
