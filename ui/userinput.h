#pragma once

#include <QEvent>

// An event that the user gives with the keyboard, the mouse or a pen.
bool isUserInput(QEvent::Type type);
