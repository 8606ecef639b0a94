#pragma once

#include <memory>
#include <vector>

// A loopback port in front of servers on other loopback ports, as a load balancer (or a
// name with several addresses) stands in front of a cluster: each connection it takes
// goes on to the next server in turn, and its bytes are relayed both ways until either
// side ends. With no servers, a connection is taken and left without a word, as by a
// frozen server; one whose server refuses it is closed at once.
class LoopbackBalancer {
public:
    explicit LoopbackBalancer(std::vector<unsigned> servers);
    ~LoopbackBalancer();
    LoopbackBalancer(const LoopbackBalancer&) = delete;
    LoopbackBalancer& operator=(const LoopbackBalancer&) = delete;

    // 0 when no port could be opened.
    unsigned port() const;
    // The servers of the connections taken from now on, the turn starting at the first.
    void setServers(std::vector<unsigned> servers);

private:
    struct State;
    std::unique_ptr<State> state_;
};
