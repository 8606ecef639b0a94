#pragma once

// Private to the data layer: waiting on the connection's socket, which the session does
// itself in place of the client library so that a wait can be broken off.

#include <mysql.h>

// What a cancel raises, from any thread, to end the step's wait on the socket at once:
// a descriptor of its own that the wait watches beside the connection's. Once raised it
// stays raised. The system's refusal to make one is a program error.
class SocketWake {
public:
    SocketWake();
    ~SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;

    void raise();

private:
    friend int pollSocket(my_socket socket, bool forReading, int milliseconds, const SocketWake* wake);
    my_socket handle_;
};

// Waits at most `milliseconds` (below 0: with no end) for the socket to be readable (or
// writable), or for `wake`, when given, to be raised; above 0 when the socket is ready,
// 0 when the time ran out or the wake was raised, below 0 on an error.
int pollSocket(my_socket socket, bool forReading, int milliseconds, const SocketWake* wake);

// After connecting, the library reads and writes a blocking socket on some platforms,
// without passing through the wait it is given; this makes every later read and write
// wait through it.
void waitThroughCallback(MYSQL* handle);
