#pragma once

#include <QStringList>

#include <cstdio>
#include <functional>

// Runs `body` in a forked child that has its own EnsayosApplication (offscreen) and
// whose message boxes are written, one line each, to the pipe that the parent reads.
// The program ends its process itself; a child that comes back from `body` exits 99.
struct ChildRun {
    int exitCode = -1;
    QStringList lines;
};

ChildRun runInChild(const std::function<void(std::FILE* out)>& body);
