#pragma once

#include <string>

struct SessionFailure;

// What the user is told about a failed statement: a lost link or a malformed reply as a
// lost connection (the next search connects again), any other failure with what was being
// read and the server's answer.
std::string queryFailureText(const char* whatWasRead, const SessionFailure& failure);
