#include "ui/longwork.h"

#include "common/processend.h"
#include "ui/inputgate.h"
#include "ui/progresswindow.h"

#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>

namespace {

constexpr int kProgressAfterMs = 1000;
// How long the program's end gives cancelled work to end and remove what it wrote: a
// live server lets go of a statement well within it; a silent one is not waited for.
constexpr int kEndWaitMs = 500;

}  // namespace

struct LongWork::State {
    QPointer<QWidget> owner;
    std::unique_ptr<ProgressWindow> window;
    QTimer showWindow;
    QString text;
    qint64 done = 0;
    qint64 total = -1;
    Cancellation cancellation;
    std::exception_ptr failure;
    QFutureWatcherBase* watcher = nullptr;  // of the job on the pool, while it runs
    std::atomic<bool> returned = false;

    void showProgress()
    {
        if (window)
            window->setProgress(text, done, total);
    }
};

LongWork::LongWork(QWidget* owner, const QString& firstText) : d(std::make_unique<State>())
{
    d->owner = owner;
    d->text = firstText;
    d->showWindow.setSingleShot(true);
    d->showWindow.setInterval(kProgressAfterMs);
    QObject::connect(&d->showWindow, &QTimer::timeout, [this] {
        if (!d->owner || d->window)
            return;
        d->window = std::make_unique<ProgressWindow>(d->owner);
        QObject::connect(d->window.get(), &ProgressWindow::cancelRequested, [this] {
            d->cancellation.cancel();
            if (d->watcher)
                d->watcher->cancel();
        });
        d->showProgress();
        d->window->show();
    });
}

LongWork::~LongWork() = default;

Cancellation& LongWork::cancellation() { return d->cancellation; }

void LongWork::fail(std::exception_ptr failure) { d->failure = std::move(failure); }

void LongWork::returned() { d->returned.store(true, std::memory_order_release); }

void LongWork::startAndWait(QFutureWatcherBase& watcher, QRunnable* task)
{
    d->watcher = &watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged, [this](int minimum, int maximum) {
        d->total = maximum > minimum ? maximum - minimum : -1;
        d->showProgress();
    });
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, [this](int value) {
        d->done = value;
        d->showProgress();
    });
    QObject::connect(&watcher, &QFutureWatcherBase::progressTextChanged, [this](const QString& text) {
        d->text = text;
        d->showProgress();
    });
    QEventLoop waiting;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &waiting, &QEventLoop::quit);
    // Should the program end meanwhile, the job is cancelled and given a moment to
    // return; one that has not returned by then ends the process here, before anything
    // else of the end might touch what the job still holds, the session among it.
    const AtProcessEnd atEnd([this, &watcher] {
        d->cancellation.cancel();
        watcher.cancel();
        if (!watcher.isFinished()) {
            QEventLoop ending;
            QObject::connect(&watcher, &QFutureWatcherBase::finished, &ending, &QEventLoop::quit);
            QTimer::singleShot(kEndWaitMs, &ending, &QEventLoop::quit);
            ending.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!watcher.isFinished() || !d->returned.load(std::memory_order_acquire))
            std::_Exit(0);
    });
    const InputGate gate;
    d->showWindow.start();
    QThreadPool::globalInstance()->start(task);
    waiting.exec();
    // What the job wrote is this thread's from here on.
    d->returned.load(std::memory_order_acquire);
    d->showWindow.stop();
    d->window.reset();
    d->watcher = nullptr;
    if (d->failure)
        std::rethrow_exception(std::exchange(d->failure, nullptr));
}
