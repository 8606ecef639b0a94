#include "cli/passwordinput.h"

#include <cstdio>
#include <iostream>

namespace {

// A byte-order mark before the line and a carriage return at its end are not counted.
constexpr std::size_t kLineExtras = 4;

}  // namespace

Outcome<Secret, std::string> readSecretLine(SecretLine what)
{
    const std::size_t longest = what == SecretLine::AccessCode ? kLongestAccessCodeLine : kLongestPasswordLine;
    const std::size_t room = longest + kLineExtras;
    // Its buffer is made once and never grows: a string that grows lets its old buffer go
    // with what it held.
    std::string line;
    line.reserve(room);
    bool tooLong = false;
    {
        const HiddenTyping hidden;
        if (hidden.atTerminal())
            std::cerr << secretPrompt(what) << std::flush;
        // Byte by byte, without the C library's buffer, which would keep the line, and
        // whatever followed it, until the program ends.
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin)) {
            if (line.size() == room) {
                tooLong = true;
                break;
            }
            line.push_back(static_cast<char>(c));
        }
        // The Enter that ended the line did not show either.
        if (hidden.atTerminal())
            std::cerr << '\n';
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // PowerShell may start what it pipes with one.
    if (line.starts_with("\xEF\xBB\xBF"))
        line.erase(0, 3);
    if (tooLong || line.size() > longest) {
        wipe(line);
        return Outcome<Secret, std::string>::failure(secretTooLongText(what, longest));
    }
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
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    return {Secret(line.substr(begin, end - begin)), begin != 0 || end != line.size()};
}
