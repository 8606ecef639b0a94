/*
 * Hides typing by clearing the terminal's ECHO flag for the object's lifetime and restoring the
 * saved settings afterwards.
 */
#include "sistemas/abm/passwordinput.h"

#include <termios.h>
#include <unistd.h>

// Terminals and pipes on Linux carry UTF-8.
std::string utf8Line(const std::string& line) { return line; }

struct HiddenTyping::State {
    termios saved{};
    bool active = false;
};

HiddenTyping::HiddenTyping() : state_(std::make_unique<State>())
{
    // Fails when standard input is a pipe or file; `active` stays false, so no prompt appears and
    // nothing is restored.
    if (::tcgetattr(STDIN_FILENO, &state_->saved) != 0)
        return;
    termios quiet = state_->saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    state_->active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

HiddenTyping::~HiddenTyping()
{
    if (state_->active)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state_->saved);
}

bool HiddenTyping::atTerminal() const { return state_->active; }
