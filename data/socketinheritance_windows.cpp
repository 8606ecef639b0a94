/*
 * Clears the inherit flag on the connection's socket handle; without a socket nothing happens.
 */
#include "data/socketinheritance_p.h"

#include <windows.h>

void keepFromChildProcesses(MYSQL* handle)
{
    const my_socket socket = mysql_get_socket(handle);
    if (socket != INVALID_SOCKET)
        SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}
