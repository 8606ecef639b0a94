#pragma once

// Ends the process at once with exit code 0, also from inside a nested event
// dispatch: no destructor of a live window or of the session runs.
[[noreturn]] void endProcess();
