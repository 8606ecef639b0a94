#include "tests/support/silentport.h"

#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket listening on a loopback port of the system's choice with `backlog`, and that
// port; -1 when one could not be made.
int loopbackListener(int backlog, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener >= 0 &&
        (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, backlog) != 0 ||
         getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)) {
        close(listener);
        return -1;
    }
    return listener;
}

}  // namespace

SilentPort::SilentPort()
{
    sockaddr_in address;
    // Linux drops a connection request once the queue holds more than the backlog: with
    // a backlog of 0, one connection that is never accepted fills it.
    listener_ = loopbackListener(0, address);
    if (listener_ < 0)
        return;
    waiting_ = socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(waiting_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        port_ = ntohs(address.sin_port);
}

SilentPort::~SilentPort()
{
    for (const int s : {waiting_, listener_})
        if (s >= 0)
            close(s);
}

// Connections wait in the queue, made by the system on its own, and are never accepted.
MutePort::MutePort()
{
    sockaddr_in address;
    listener_ = loopbackListener(64, address);
    if (listener_ >= 0)
        port_ = ntohs(address.sin_port);
}

MutePort::~MutePort()
{
    if (listener_ >= 0)
        close(listener_);
}
