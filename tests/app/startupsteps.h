#pragma once

#include <QPushButton>

#include <functional>

class FormMain;

// The user's steps in the window of a scenario of the start-up's tests.

FormMain& form();

QPushButton* button(const char* name);

void typeCode();

// Runs `action` once the progress window of long work is on screen.
void whenProgressShown(std::function<void()> action);

// A click as the user gives it: through the event system, so that what filters input sees it.
void clickOn(const char* name);
