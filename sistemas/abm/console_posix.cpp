#include "sistemas/abm/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <thread>
#include <unistd.h>

bool errorsGoToATerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

// The handler may run on any thread and touch almost nothing: it only writes a byte to a
// pipe, which the watch's own thread reads to cancel from there.
std::atomic<int> wakeUp{-1};

void onSignal(int)
{
    const char interrupt = 'i';
    if (const int fd = wakeUp.load(); fd >= 0 && ::write(fd, &interrupt, 1) < 0) {
        // Nothing more can be done inside a signal handler.
    }
}

// Ctrl+C, a kill's default, and the terminal going away. A signal that the program was
// started ignoring (nohup, a background job of a script) stays ignored.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

struct InterruptWatch::State {
    int pipe[2] = {-1, -1};
    struct sigaction before[std::size(kSignals)]{};
    std::atomic<bool> interrupted{false};
    std::thread waiter;
};

InterruptWatch::InterruptWatch(Cancellation& cancellation) : state_(std::make_unique<State>())
{
    if (::pipe2(state_->pipe, O_CLOEXEC) != 0)
        return;
    wakeUp = state_->pipe[1];
    state_->waiter = std::thread([state = state_.get(), &cancellation] {
        char reason = 0;
        while (::read(state->pipe[0], &reason, 1) == 1 && reason == 'i') {
            state->interrupted = true;
            cancellation.cancel();
        }
    });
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
    wakeUp = -1;
    const char stop = 's';
    while (::write(state_->pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    state_->waiter.join();
    ::close(state_->pipe[0]);
    ::close(state_->pipe[1]);
}

bool InterruptWatch::interrupted() const { return state_->interrupted; }
