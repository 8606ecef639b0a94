#include "passwordinput.h"

#include <windows.h>

#include <iostream>

namespace {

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
    std::string line;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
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
