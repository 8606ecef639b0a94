#pragma once

#include "common/cancellation.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QRunnable>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

// How the program waits. What blocks (connecting, a statement on the server, a large
// export) runs as long work: a job on a thread of Qt's pool, which its owner, a handler
// on the GUI thread, starts and waits for in an event loop of its own. The job's future
// wakes that loop (QFutureWatcher): with each result the job adds, which the owner takes
// in there, with its progress, and when it has returned; nothing polls. Meanwhile the
// windows paint, and the input gate (inputgate.h) lets the user's input reach only the
// controls marked live, "Salir" and the progress window's "Cancelar".
//
// Past a second the progress window shows over the owner's window: the job's progress
// text and bar, and "Cancelar", which cancels the job's future (results it adds after
// that are dropped) and its Cancellation, through which the session breaks off what it
// waits for. The wait ends only when the job has returned, cancelled or not: after it
// nothing uses the owner's frame, and whatever the job holds has been let go.
//
// Should the program end meanwhile ("Salir", the window closed), the work is cancelled
// first and given a moment to end and remove what it wrote (common/processend.h).
//
// The one other place where events run inside an action is the grid's showing of its
// rows at the end of a search (GridEnsayos::showAndDispatchEvents), which runs whatever
// waited in the queue, nested there; the buttons' guards keep a button's own action from
// starting again inside it.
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

    // Work that must stay on the GUI thread: the objects of an automation server live in
    // its apartment. `work()` runs here and, between its steps, whenever turnDue(), tells
    // its progress with setProgress() and calls turnEventLoop(). Should the program end
    // meanwhile, `abandon()` runs in its place, to leave nothing behind.
    void runInGuiApartment(const std::function<void()>& work, std::function<void()> abandon);
    bool turnDue() const;
    void turnEventLoop();
    void setProgress(const QString& text, qint64 done, qint64 total);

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
        promise.finish();
    };
    startAndWait(watcher, new Task<decltype(body)>(std::move(body)));
}
