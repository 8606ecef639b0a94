#pragma once

// What the platform needs before anything else runs: on Windows, the program writes its
// command-line answers to its console (ensayos.exe, a windows-subsystem program, to the
// one it was started from), redirected ones in the console's code page, and declares no
// DPI awareness, so that Windows scales its window as a whole, its sizes being pixels at
// 96 dpi.
void prepareForPlatform();

// Before the application object of work without a window (--export): the workbook's
// columns are fitted with the window's fonts, so a GUI application is needed but no
// display. On Linux, Qt's offscreen platform, which reads the same fonts through
// fontconfig as the window does; Windows measures with its own fonts in any session.
void prepareForNoWindow();
