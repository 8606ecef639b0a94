#include "cli/passwordinput.h"

#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>

// Terminals and pipes on Linux carry UTF-8.
std::string utf8Line(const std::string& line) { return line; }

namespace {

// What ends the program from the terminal or from outside while the echo is off. Each
// gives the terminal its echo back first, then takes its course as it would have.
constexpr int kEnding[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// One prompt at a time; the handler has no other way to reach it.
termios saved{};
struct sigaction before[std::size(kEnding)]{};

void echoBackThenEnd(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The prompt's line ends, as the Enter that would have ended it does.
    if (::write(STDERR_FILENO, "\n", 1) < 0) {
        // Nothing more can be done inside a signal handler.
    }
    for (std::size_t i = 0; i < std::size(kEnding); ++i)
        if (kEnding[i] == signal)
            sigaction(signal, &before[i], nullptr);
    // Delivered once this handler returns, to what was there before it.
    ::raise(signal);
}

}  // namespace

struct HiddenTyping::State {
    bool active = false;
};

HiddenTyping::HiddenTyping() : state_(std::make_unique<State>())
{
    if (::tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = echoBackThenEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEnding); ++i) {
        sigaction(kEnding[i], &action, &before[i]);
        // A signal the program was started ignoring (nohup) stays ignored.
        if (before[i].sa_handler == SIG_IGN)
            sigaction(kEnding[i], &before[i], nullptr);
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    state_->active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    if (!state_->active)
        for (std::size_t i = 0; i < std::size(kEnding); ++i)
            sigaction(kEnding[i], &before[i], nullptr);
}

HiddenTyping::~HiddenTyping()
{
    if (!state_->active)
        return;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    for (std::size_t i = 0; i < std::size(kEnding); ++i)
        sigaction(kEnding[i], &before[i], nullptr);
}

bool HiddenTyping::atTerminal() const { return state_->active; }
