#pragma once

#include <QString>

// A program of the build, by the path CMake gives it, as this test program starts it:
// under Wine the build folder is reached through the drive that holds the root.
QString builtProgram(const char* path);
