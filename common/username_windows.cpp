/*
 * Asks Windows for the user name and returns it as UTF-8.
 */
#include "common/username.h"

#include "common/widetext_windows.h"

#include <windows.h>

#include <lmcons.h>

std::string currentUserName()
{
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size) || size == 0)
        return {};
    // On success size counts the terminating null, which is left out.
    return utf8Text({name, size - 1});
}
