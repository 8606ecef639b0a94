#pragma once

// A loopback port whose server has stopped taking connections: its queue of waiting
// connections is full, so a new one is neither accepted nor refused and a client waits
// its whole connect timeout, as for a host that is down behind a silent network.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    int waiting_ = -1;  // the one connection the queue holds
    unsigned port_ = 0;
};

// A loopback port whose server takes every connection and never says a word, as a
// server that is frozen or stopped: the client's connection is made and then waits for
// the greeting.
class MutePort {
public:
    MutePort();
    ~MutePort();
    MutePort(const MutePort&) = delete;
    MutePort& operator=(const MutePort&) = delete;

    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    unsigned port_ = 0;
};
