#include "data/socketwait_p.h"

#include "common/programerror.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

SocketWake::SocketWake() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (handle_ < 0)
        throw ProgramError("DbSession",
                           std::string("DbSession: no descriptor to end a wait with: ") + std::strerror(errno));
}

SocketWake::~SocketWake() { ::close(handle_); }

void SocketWake::raise()
{
    // Never read: the count only grows, and the descriptor stays readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(handle_, &one, sizeof one);
}

int pollSocket(my_socket socket, bool forReading, int milliseconds, const SocketWake* wake)
{
    pollfd watched[2] = {{socket, static_cast<short>(forReading ? POLLIN : POLLOUT), 0}, {-1, POLLIN, 0}};
    if (wake)
        watched[1].fd = wake->handle_;
    int ready = 0;
    do
        ready = ::poll(watched, wake ? 2 : 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return ready;
    return watched[0].revents != 0 ? 1 : 0;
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
