/*
 * Gets a port by letting the system choose one for a loopback socket, then closes that socket
 * without ever listening on it.
 */
#include "tests/support/closedport.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

unsigned closedPort()
{
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    int size = sizeof(sockaddr_in);
#else
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    socklen_t size = sizeof(sockaddr_in);
#endif
    sockaddr_in address{};
    // The port stays 0 from the initialiser, which asks bind for a free port; getsockname then
    // overwrites the address with the one chosen.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
#ifdef _WIN32
    closesocket(s);
#else
    close(s);
#endif
    return ntohs(address.sin_port);
}
