#include "sistemas/abm/passwordinput.h"

#include <iostream>

std::string readSecretLine(const char* prompt)
{
    std::string line;
    {
        const HiddenTyping hidden;
        if (hidden.atTerminal())
            std::cerr << prompt << std::flush;
        std::getline(std::cin, line);
        // The Enter that ended the line did not show either.
        if (hidden.atTerminal())
            std::cerr << '\n';
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
