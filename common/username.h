#pragma once

#include <string>

// The name the operating system gives the user running the program; empty when unknown.
std::string currentUserName();
