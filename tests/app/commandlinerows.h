#pragma once

// The rows of theCodeIsHashedAsTheBoxTrimsIt that only the platform's shell can type:
// bash's quotes and printf (commandlinerows_posix.cpp, commandlinerows_windows.cpp).
void addShellOnlyCodeRows();
