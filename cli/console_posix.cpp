#include "cli/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <thread>
#include <unistd.h>

bool errorsGoToATerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Ctrl+C, a kill's default, and the terminal going away.
namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
}

struct InterruptWatch::State {
    int status = 0;
    std::string message;
    std::atomic<bool> endsAtOnce{true};
    int pipe[2] = {-1, -1};
    struct sigaction before[std::size(kSignals)]{};
    std::atomic<Cancellation*> cancellation{nullptr};
    std::atomic<bool> interrupted{false};
    std::thread waiter;
};

namespace {

std::atomic<InterruptWatch::State*> watching{nullptr};

// The handler may run on any thread and touch almost nothing: it ends the process, or
// marks the interruption and writes a byte to a pipe, which the watch's own thread reads
// to cancel from there.
void onSignal(int)
{
    InterruptWatch::State* state = watching.load();
    if (!state)
        return;
    if (state->endsAtOnce) {
        if (::write(STDERR_FILENO, state->message.data(), state->message.size()) < 0) {
            // Nothing more can be done inside a signal handler.
        }
        ::_exit(state->status);
    }
    state->interrupted = true;
    const char interrupt = 'i';
    if (::write(state->pipe[1], &interrupt, 1) < 0) {
        // Nothing more can be done inside a signal handler.
    }
}

}  // namespace

InterruptWatch::InterruptWatch(int status, std::string message) : state_(std::make_unique<State>())
{
    state_->status = status;
    state_->message = std::move(message) + '\n';
    if (::pipe2(state_->pipe, O_CLOEXEC) != 0)
        return;
    // The waiter takes none of the signals, so that while the main thread holds them off
    // (as it starts Qt) the whole process does.
    sigset_t signals, mask;
    sigemptyset(&signals);
    for (const int signal : kSignals)
        sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &mask);
    state_->waiter = std::thread([state = state_.get()] {
        char reason = 0;
        while (::read(state->pipe[0], &reason, 1) == 1 && reason == 'i') {
            if (Cancellation* cancellation = state->cancellation.load())
                cancellation->cancel();
        }
    });
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    watching = state_.get();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &state_->before[i]);
        if (state_->before[i].sa_handler == SIG_IGN)
            sigaction(kSignals[i], &state_->before[i], nullptr);
    }
}

InterruptWatch::~InterruptWatch()
{
    if (state_->pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &state_->before[i], nullptr);
    watching = nullptr;
    const char stop = 's';
    while (::write(state_->pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    state_->waiter.join();
    ::close(state_->pipe[0]);
    ::close(state_->pipe[1]);
}

void InterruptWatch::cancelInstead(Cancellation& cancellation)
{
    state_->cancellation = &cancellation;
    state_->endsAtOnce = false;
}

bool InterruptWatch::interrupted() const { return state_->interrupted; }
