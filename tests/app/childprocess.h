#pragma once

#include <QStringList>

#include <functional>
#include <map>

// A scenario runs in a process of its own: the test program started again with
// "--scenario NAME ARGUMENTS...", with its own EnsayosApplication. Every message box it
// shows is printed as one line, "stop|title|text|window" ("info" for an information box,
// "no window" while there is no main window), and so is whatever it prints itself.
// The program ends its process itself; a scenario that comes back exits with 99.
using Scenario = std::function<void(const QStringList& arguments)>;

struct ChildRun {
    int exitCode = -1;
    QStringList lines;
    bool finished = false;
};

ChildRun runScenario(const QString& name, const QStringList& arguments = {}, int timeoutMs = 30000);

// For main(): when started for a scenario, runs it and never returns; else returns.
void runScenarioIfAsked(int argc, char** argv, const std::map<QString, Scenario>& scenarios);

// Prints one line of the scenario's output at once.
void report(const QString& line);

// Runs `action` once the main window is on screen and active.
void whenWindowShown(std::function<void()> action);
