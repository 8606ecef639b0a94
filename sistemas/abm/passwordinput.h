#pragma once

#include <string>

// One line of standard input that holds a secret. Typed at a terminal, it is not shown
// and `prompt` on the terminal asks for it; piped in (echo ... | ensayos), it is read as
// it comes. The line end is not part of it.
std::string readSecretLine(const char* prompt);
