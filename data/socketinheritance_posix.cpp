/*
 * Adds close-on-exec to the connection's descriptor, leaving its other descriptor flags as they
 * were.
 */
#include "data/socketinheritance_p.h"

#include <fcntl.h>

void keepFromChildProcesses(MYSQL* handle)
{
    const my_socket fd = mysql_get_socket(handle);
    if (fd < 0)
        return;
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0)
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}
