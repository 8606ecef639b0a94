#pragma once

#include "common/cancellation.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QRunnable>
#include <QString>

#include <exception>
#include <memory>
#include <utility>

class QWidget;

// How the program waits. What blocks (connecting, a statement on the server, a large
// export, every call to Excel) runs as long work: a job on a thread of Qt's pool, which
// its owner, a handler on the GUI thread, starts and waits for in an event loop of its
// own. The job's future wakes that loop (QFutureWatcher): with each result the job adds,
// which the owner takes in there, with its progress, and when it has returned; nothing
// polls. Meanwhile the windows paint, and the input gate (inputgate.h) lets the user's
// input reach only the controls marked live, "Salir" and the progress window's
// "Cancelar". No step of the work runs on the GUI thread.
//
// Past a second the progress window shows over the owner's window: the job's progress
// text and bar, and "Cancelar", which cancels the job's future (results it adds after
// that are dropped) and its Cancellation, through which the session breaks off what it
// waits for. The wait ends only when the job has returned, cancelled or not: after it
// nothing uses the owner's frame, and whatever the job holds has been let go.
//
// Should the program end meanwhile ("Salir", the window closed: common/processend.h),
// the work is cancelled and given half a second to return, in a loop that takes no input;
// a job's hooks remove at the cancel what it wrote. A job that has returned by then is
// followed by the rest of the end, the goodbye to the server among it; one that has not
// (a server that does not let go of its statement, an Excel that does not answer) ends
// the process there and then, without the goodbye: the server sees the link drop.
//
// The handler's frame is below every such wait, which is one of the nested event loops
// an action may run in: the wait of each long work, the end's wait, a message box
// (ui/messagebox.h), and the grid's showing of its rows at the end of a search
// (GridEnsayos::showAndDispatchEvents), which runs whatever waited in the queue. The
// buttons' guards keep a button's own action from starting again inside one.
class LongWork {
public:
    // The progress window, when it comes, shows over `owner`; there is none without one.
    explicit LongWork(QWidget* owner = nullptr, const QString& firstText = {});
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Runs `job(promise, cancellation)` on a thread of the pool and returns once it has
    // returned. Each result the job adds to `promise` is handed to `take` on this thread
    // as it comes; the progress it reports (range, value, text) shows in the progress
    // window. An exception that escapes the job comes out here.
    template <typename Result, typename Job, typename Take>
    void run(Job job, Take take);
    template <typename Job>
    void run(Job job)
    {
        run<int>(std::move(job), [](const int&) {});
    }

    // What "Cancelar" (or the program's end) sets: the job gets it too.
    Cancellation& cancellation();

private:
    template <typename F>
    class Task : public QRunnable {
    public:
        explicit Task(F f) : f_(std::move(f)) {}
        void run() override { f_(); }

    private:
        F f_;
    };

    // Starts `task` on the pool and turns the event loop until `watcher` says its
    // future has finished; then rethrows what the job threw.
    void startAndWait(QFutureWatcherBase& watcher, QRunnable* task);
    void fail(std::exception_ptr failure);
    // The job's last act: what it wrote is the waiting thread's once the wait has seen
    // it. Qt's future hands it over too, but through locks ThreadSanitizer cannot see.
    void returned();

    struct State;
    std::unique_ptr<State> d;
};

template <typename Result, typename Job, typename Take>
void LongWork::run(Job job, Take take)
{
    QPromise<Result> promise;
    QFutureWatcher<Result> watcher;
    const QFuture<Result> future = promise.future();
    watcher.setFuture(future);
    QObject::connect(&watcher, &QFutureWatcherBase::resultsReadyAt, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
            take(future.resultAt(i));
    });
    auto body = [this, promise = std::move(promise), job = std::move(job)]() mutable {
        promise.start();
        try {
            job(promise, cancellation());
        } catch (...) {
            fail(std::current_exception());
        }
        returned();
        promise.finish();
    };
    startAndWait(watcher, new Task<decltype(body)>(std::move(body)));
}
