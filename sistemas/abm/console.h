#pragma once

#include "common/cancellation.h"

#include <memory>

// What the command line's work does with the console it runs in: the part that differs
// between platforms.

// Standard error is a terminal or a console, where progress may be shown.
bool errorsGoToATerminal();

// While it lives, Ctrl+C, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and closing
// the console) cancel `cancellation` instead of ending the process, so the work can remove
// what it wrote; `interrupted()` tells afterwards.
class InterruptWatch {
public:
    explicit InterruptWatch(Cancellation& cancellation);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
