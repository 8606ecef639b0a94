/*
 * Looks up the effective user id in the system's user database.
 */
#include "common/username.h"

#include <pwd.h>
#include <unistd.h>

std::string currentUserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return {};
}
