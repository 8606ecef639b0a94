#include "data/socketwait_p.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

int pollSocket(my_socket socket, bool forReading, int milliseconds)
{
    pollfd watched{socket, static_cast<short>(forReading ? POLLIN : POLLOUT), 0};
    int ready = 0;
    do
        ready = ::poll(&watched, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    return ready;
}

// The library reads and writes a plain connection with MSG_DONTWAIT, but its TLS layer
// reads the socket itself, and a blocking socket keeps it in read() until the server
// answers. Non-blocking, the TLS layer too comes back to the session's wait. The
// library keeps its own note of the socket's mode and only ever sets it blocking where
// that note says otherwise, so the flag set here stays.
void waitThroughCallback(MYSQL* handle)
{
    const my_socket socket = mysql_get_socket(handle);
    if (socket < 0)
        return;
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0)
        fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}
