#include "tests/support/loopbackbalancer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

sockaddr_in loopback(unsigned port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A connection to the loopback port; -1 when it is refused.
int connectTo(unsigned port)
{
    const sockaddr_in address = loopback(port);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Copies what `from` sends to `to` until `from` ends, then ends `to`'s side the same way.
void pump(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = recv(from, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                shutdown(from, SHUT_RDWR);
                shutdown(to, SHUT_RDWR);
                return;
            }
            sent += n;
        }
    }
    shutdown(to, SHUT_WR);
}

}  // namespace

struct LoopbackBalancer::State {
    int listener = -1;
    unsigned port = 0;
    std::thread acceptor;

    std::mutex lock;
    bool ending = false;
    std::vector<unsigned> servers;
    std::size_t turn = 0;
    std::vector<int> sockets;  // every connection's, closed only at the end
    std::vector<std::thread> pumps;

    void accept()
    {
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0 && (errno == EINTR || errno == ECONNABORTED))
                continue;
            if (client < 0)
                return;
            unsigned server = 0;
            {
                const std::lock_guard guard(lock);
                sockets.push_back(client);
                if (ending || servers.empty())
                    continue;
                server = servers[turn++ % servers.size()];
            }
            const int onward = connectTo(server);
            const std::lock_guard guard(lock);
            if (onward < 0) {
                shutdown(client, SHUT_RDWR);
                continue;
            }
            sockets.push_back(onward);
            pumps.emplace_back(pump, client, onward);
            pumps.emplace_back(pump, onward, client);
        }
    }
};

LoopbackBalancer::LoopbackBalancer(std::vector<unsigned> servers) : state_(std::make_unique<State>())
{
    state_->servers = std::move(servers);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(listener);
        return;
    }
    state_->listener = listener;
    state_->port = ntohs(address.sin_port);
    state_->acceptor = std::thread([state = state_.get()] { state->accept(); });
}

LoopbackBalancer::~LoopbackBalancer()
{
    if (state_->listener < 0)
        return;
    {
        const std::lock_guard guard(state_->lock);
        state_->ending = true;
    }
    // Ends the acceptor's accept() on Linux; then every relay's reads.
    shutdown(state_->listener, SHUT_RDWR);
    state_->acceptor.join();
    for (const int s : state_->sockets)
        shutdown(s, SHUT_RDWR);
    for (std::thread& t : state_->pumps)
        t.join();
    for (const int s : state_->sockets)
        close(s);
    close(state_->listener);
}

unsigned LoopbackBalancer::port() const { return state_->port; }

void LoopbackBalancer::setServers(std::vector<unsigned> servers)
{
    const std::lock_guard guard(state_->lock);
    state_->servers = std::move(servers);
    state_->turn = 0;
}
