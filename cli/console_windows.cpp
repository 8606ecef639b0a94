#include "cli/console.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <io.h>
#include <iostream>

bool errorsGoToATerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

struct InterruptWatch::State {
    int status = 0;
    std::string message;
};

namespace {

// The console's handler runs on a thread of its own, with no way to hand it the watch.
std::atomic<const InterruptWatch::State*> watching{nullptr};
std::atomic<bool> endsAtOnce{true};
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
    if (const InterruptWatch::State* state = watching.load(); state && endsAtOnce) {
        std::cerr << state->message << '\n' << std::flush;
        ExitProcess(static_cast<UINT>(state->status));
    }
    interruptedFlag = true;
    if (Cancellation* cancellation = watched.load())
        cancellation->cancel();
    if (event == CTRL_CLOSE_EVENT && workEnded)
        WaitForSingleObject(workEnded, kCloseWaitMs);
    return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(int status, std::string message) : state_(std::make_unique<State>())
{
    state_->status = status;
    state_->message = std::move(message);
    interruptedFlag = false;
    endsAtOnce = true;
    watched = nullptr;
    if (!workEnded)
        workEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    else
        ResetEvent(workEnded);
    watching = state_.get();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    watched = nullptr;
    watching = nullptr;
    if (workEnded)
        SetEvent(workEnded);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

void InterruptWatch::cancelInstead(Cancellation& cancellation)
{
    watched = &cancellation;
    endsAtOnce = false;
}

bool InterruptWatch::interrupted() const { return interruptedFlag; }
