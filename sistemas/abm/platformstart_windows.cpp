#include "sistemas/abm/platformstart.h"

#include <QByteArray>
#include <QtGlobal>

#include <windows.h>

#include <cstdio>

void prepareForPlatform()
{
    // Output redirected to a file or a pipe already has a handle; a console does not.
    if (!GetStdHandle(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        std::freopen("CONIN$", "r", stdin);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("windows:dpiawareness=0"));
}
