#pragma once

#include <functional>

class QObject;

// Runs a blocking call on a thread of its own while the GUI thread goes on dispatching:
// the windows keep painting and a close request is handled. Of the user's input, only
// what `letThrough` accepts for its receiver reaches it meanwhile, so nothing else can
// start while the call runs. Outside the GUI thread, or without an application object,
// the call simply runs in place.
void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<bool(QObject*)>& letThrough);
