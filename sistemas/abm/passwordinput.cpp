/*
 * Reads one secret line from standard input with the echo off, strips what the terminal or pipe
 * added, and trims a password's blanks.
 */
#include "sistemas/abm/passwordinput.h"

#include <iostream>

Secret readSecretLine(const char* prompt)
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
    // PowerShell may start what it pipes with one.
    if (line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    // Converted only after the carriage return and byte-order mark are gone; both plain strings
    // are wiped once the Secret is built.
    std::string text = utf8Line(line);
    Secret secret(text);
    wipe(line);
    wipe(text);
    return secret;
}

PasswordLine passwordOfLine(const Secret& secret)
{
    const std::string_view line = secret.view();
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    // For " ab " begin stops at 1 and end at 3, giving "ab" with blanksDropped true.
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return {Secret(line.substr(begin, end - begin)), begin != 0 || end != line.size()};
}
