#pragma once

#include "common/cancellation.h"

#include <memory>
#include <string>

// What the command line's work does with the console it runs in: the part that differs
// between platforms.

// Standard error is a terminal or a console, where progress may be shown.
bool errorsGoToATerminal();

// Ctrl+C, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and closing the console)
// while it lives. At first they end the program at once with `status`, after `message`
// on standard error: nothing has been made yet that would need removing. Once the work
// calls `cancelInstead` they cancel its `cancellation` instead, so that it can remove
// what it made; `interrupted()` tells afterwards. A signal that the program was started
// ignoring (nohup, a background job of a script) stays ignored.
class InterruptWatch {
public:
    InterruptWatch(int status, std::string message);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    void cancelInstead(Cancellation& cancellation);
    bool interrupted() const;

    // The platform's part, which its signal handler reaches too.
    struct State;

private:
    std::unique_ptr<State> state_;
};
