#pragma once

#include <functional>

// Ends the process at once with `exitCode` (0: every end but a failed start-up), also
// from inside a nested event dispatch: no destructor of a live window or of the session
// runs. What must not be skipped at the end, such as the goodbye to the server or
// removing what long work wrote, is registered with AtProcessEnd and runs first.
[[noreturn]] void endProcess(int exitCode = 0);

// While it lives, `step` runs when the process ends through endProcess(), before every
// step registered earlier. GUI thread only.
class AtProcessEnd {
public:
    explicit AtProcessEnd(std::function<void()> step);
    ~AtProcessEnd();
    AtProcessEnd(const AtProcessEnd&) = delete;
    AtProcessEnd& operator=(const AtProcessEnd&) = delete;

private:
    friend void endProcess(int exitCode);
    std::function<void()> step_;
    AtProcessEnd* earlier_;
};
