#include "tests/support/silentport.h"

#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentPort::SilentPort()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // Linux drops a connection request once the queue holds more than the backlog: with
    // a backlog of 0, one connection that is never accepted fills it.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 64) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port_ = ntohs(address.sin_port);
}

MutePort::~MutePort()
{
    if (listener_ >= 0)
        close(listener_);
}
