#pragma once

#include <stdexcept>
#include <string>

// A run-time error that no part of the program handles: it travels up to the
// unexpected-error report, which logs it, shows it and ends the process.
class ProgramError : public std::runtime_error {
public:
    ProgramError(std::string subsystem, const std::string& description)
        : std::runtime_error(description), subsystem_(std::move(subsystem)) {}

    const std::string& subsystem() const { return subsystem_; }

private:
    std::string subsystem_;
};
