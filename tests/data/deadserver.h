#pragma once

#include <QString>

#include <memory>

// The first server of a list, failing as `kind` says while it lives: "closed" refuses the
// connection; on POSIX also "silent", which takes no connection, and "mute", which takes
// it and never answers (deadserver_posix.cpp, deadserver_windows.cpp).
class DeadServer {
public:
    explicit DeadServer(const QString& kind);
    ~DeadServer();
    DeadServer(const DeadServer&) = delete;
    DeadServer& operator=(const DeadServer&) = delete;

    unsigned port() const { return port_; }

private:
    struct Ports;
    std::unique_ptr<Ports> ports_;
    unsigned port_ = 0;
};

// The rows of aListOfServersConnectsToTheFirstThatAnswers for the kinds besides "closed"
// that the platform makes.
void addDeadServerRows();
