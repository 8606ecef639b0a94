#pragma once

#include "core/messages.h"

#include <QGuiApplication>

#include <memory>

// What the platform needs before anything else runs: on Windows, the program writes its
// command-line answers to its console (ensayos.exe, a windows-subsystem program, to the
// one it was started from), redirected ones in the console's code page, and declares no
// DPI awareness, so that Windows scales its window as a whole, its sizes being pixels at
// 96 dpi.
void prepareForPlatform();

// The application object of work without a window (--export): the workbook's columns are
// fitted with the window's fonts, so a GUI application is needed but no display. On
// Linux, Qt's offscreen platform, which reads the same fonts through fontconfig as the
// window does, and nothing left behind where a scheduled job names no runtime folder;
// Windows measures with its own fonts in any session.
std::unique_ptr<QGuiApplication> noWindowApplication(int& argc, char** argv);

// Why a line piped to the program may end in a blank that the user never typed, for the
// message that says it was dropped: cmd.exe's echo, on Windows; nothing elsewhere.
BlankCause pipedBlankCause();
