#pragma once

#include <QWidgetList>

#include <functional>

// Runs a blocking call on a thread of its own while the GUI thread goes on dispatching:
// the windows keep painting and a close request is handled. Of the user's input, only
// what lands on one of the `liveControls` reaches the program meanwhile, so nothing
// else can start while the call runs. Where input lands is decided the way the user
// sees it, not by the object the window system hands it to first: a mouse button by
// the control's rectangle on screen, a key by the control with the keyboard focus. Tab and
// Shift+Tab still move the focus, so a live control can be reached from the keyboard.
// Outside the GUI thread, or without an application object, the call simply runs in place.
void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<QWidgetList()>& liveControls);
