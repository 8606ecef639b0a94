#include "sistemas/abm/console.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <io.h>

bool errorsGoToATerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// The console's handler runs on a thread of its own, with no way to hand it the watch.
std::atomic<Cancellation*> watched{nullptr};
std::atomic<bool> interruptedFlag{false};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    interruptedFlag = true;
    if (Cancellation* cancellation = watched.load())
        cancellation->cancel();
    return TRUE;
}

}  // namespace

struct InterruptWatch::State {};

InterruptWatch::InterruptWatch(Cancellation& cancellation)
{
    interruptedFlag = false;
    watched = &cancellation;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    watched = nullptr;
}

bool InterruptWatch::interrupted() const { return interruptedFlag; }
