#include "passwordinput.h"

#include <windows.h>

#include <iostream>
#include <memory>

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Turns the console's echo off while it lives.
class EchoOff {
public:
    explicit EchoOff(HANDLE console) : console_(console)
    {
        if (GetConsoleMode(console_, &saved_))
            active_ = SetConsoleMode(console_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    ~EchoOff()
    {
        if (active_)
            SetConsoleMode(console_, saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    HANDLE console_;
    DWORD saved_ = 0;
    bool active_ = false;
};

}  // namespace

std::string readSecretLine(const char* prompt)
{
    // Started from a console without handles of its own, the program reads the console
    // it attached to (platformstart_windows.cpp); its mode is set through a handle of it.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const std::unique_ptr<void, HandleCloser> console(input ? nullptr
                                                            : CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                                          OPEN_EXISTING, 0, nullptr));
    if (!input)
        input = console.get();
    std::string line;
    DWORD mode = 0;
    if (input && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) {
        std::cerr << prompt << std::flush;
        const EchoOff quiet(input);
        std::getline(std::cin, line);
        std::cerr << '\n';
    } else {
        std::getline(std::cin, line);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
