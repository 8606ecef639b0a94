#pragma once

// Private to the data layer: waiting on the connection's socket, which the session does
// itself in place of the client library so that a wait can be broken off.

#include <mysql.h>

// Waits at most `milliseconds` for the socket to be readable (or writable); above 0 when
// it is, 0 when the time ran out, below 0 on an error.
int pollSocket(my_socket socket, bool forReading, int milliseconds);

// After connecting, the library reads and writes a blocking socket on some platforms,
// without passing through the wait it is given; this makes every later read and write
// wait through it.
void waitThroughCallback(MYSQL* handle);
