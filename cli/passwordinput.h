#pragma once

#include "common/outcome.h"
#include "common/secret.h"
#include "core/messages.h"

#include <cstddef>
#include <memory>
#include <string>

// How long a secret line of standard input may be: the access code is seven characters,
// with room for blanks around them; a password has a sane length, well within what a
// keyring keeps.
inline constexpr std::size_t kLongestAccessCodeLine = 64;
inline constexpr std::size_t kLongestPasswordLine = 1024;

// One line of standard input that holds a secret. Typed at a terminal, it is not shown
// and the terminal asks for it; piped in (echo ... | ensayos), it is read as it comes.
// The line end is not part of it, nor a byte-order mark before it. A line longer than
// its kind allows (or input without a line end, as from /dev/zero) is refused with a
// Spanish message once the bound is passed; nothing read is kept.
Outcome<Secret, std::string> readSecretLine(SecretLine what);

// The server's password on such a line. Blanks (spaces, tabs) at its ends are never
// part of one, as in a settings file's ServerPassword: cmd.exe's echo keeps the blank
// before "|", so `echo PASSWORD | ensayos --store-password` would otherwise store one
// the user never typed. `blanksDropped` says that some were, for the user to be told.
struct PasswordLine {
    Secret password;
    bool blanksDropped = false;
};
PasswordLine passwordOfLine(const Secret& line);

// A line of standard input as UTF-8, the program's text. On Windows a line that is not
// UTF-8 came in the console's code page: typed at the console, or piped in by cmd.exe's
// echo, which writes in it; "contraseña" would otherwise reach the keyring in other
// bytes than the server knows.
std::string utf8Line(const std::string& line);

// While it lives, what is typed at the terminal on standard input does not show. With
// utf8Line, the part of reading a secret that differs between platforms.
class HiddenTyping {
public:
    HiddenTyping();
    ~HiddenTyping();
    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;

    // Standard input is a terminal, its echo now off.
    bool atTerminal() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
