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
// Set once the work has ended and removed what it wrote. Never closed: a handler may
// still be returning from its wait on it when the watch goes.
HANDLE workEnded = nullptr;

// Windows ends the process as soon as the handler of a closed console returns (and
// after 5 s at the latest), so that handler waits for the work to clean up.
constexpr DWORD kCloseWaitMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    interruptedFlag = true;
    if (Cancellation* cancellation = watched.load())
        cancellation->cancel();
    if (event == CTRL_CLOSE_EVENT && workEnded)
        WaitForSingleObject(workEnded, kCloseWaitMs);
    return TRUE;
}

}  // namespace

struct InterruptWatch::State {};

InterruptWatch::InterruptWatch(Cancellation& cancellation)
{
    interruptedFlag = false;
    if (!workEnded)
        workEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(workEnded);
    watched = &cancellation;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    watched = nullptr;
    if (workEnded)
        SetEvent(workEnded);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

bool InterruptWatch::interrupted() const { return interruptedFlag; }
