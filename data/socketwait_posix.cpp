#include "data/socketwait_p.h"

#include <cerrno>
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

// The library reads and writes with MSG_DONTWAIT here: every wait already comes to us.
void waitThroughCallback(MYSQL*) {}
