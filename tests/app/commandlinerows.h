#pragma once

// The rows of command lines that only the platform's shell can type, bash's quotes and
// printf (commandlinerows_posix.cpp, commandlinerows_windows.cpp): of
// theCodeIsHashedAsTheBoxTrimsIt, and of storedAsMeant.
void addShellOnlyCodeRows();
void addShellOnlyPasswordRows();
