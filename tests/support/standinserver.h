#pragma once

#include <QProcess>
#include <QStringList>

// The stand-in of standin_server.py, a server that speaks just enough of the protocol
// to misbehave on cue, as a child process for as long as the object lives. It ends
// with its standard input, so a test that dies leaves none behind.
class StandinServer {
public:
    // Fails the calling test (QVERIFY inside) when it does not start.
    void start(const QStringList& arguments);
    ~StandinServer();

    unsigned port() const { return port_; }

private:
    QProcess process_;
    unsigned port_ = 0;
};
