#pragma once

// What the platform needs before anything else runs: on Windows, the program (a
// windows-subsystem program, so without a console of its own) writes its command-line
// answers to the console it was started from, and declares no DPI awareness, so that
// Windows scales its window as a whole, its sizes being pixels at 96 dpi.
void prepareForPlatform();
