#pragma once

#include <stdexcept>
#include <string>

// A run-time error that no part of the program handles: it travels up to the
// unexpected-error report, which logs it, shows it and ends the process. The chain
// of calls is taken where it is thrown, since that is where the fault is.
class ProgramError : public std::runtime_error {
public:
    ProgramError(std::string subsystem, const std::string& description);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& callChain() const { return callChain_; }

private:
    std::string subsystem_;
    std::string callChain_;
};
