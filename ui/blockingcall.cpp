#include "ui/blockingcall.h"

#include "ui/progresswindow.h"
#include "ui/userinput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// How often the work's results are taken in and its progress told; well under the
// tenth of a second after which a window seems to stick.
constexpr int kTurnMs = 40;
constexpr int kProgressAfterMs = 1000;

// Whether `receiver`, a widget or the window system's window under it, belongs to the
// top-level window `top`.
bool withinWindow(const QObject* receiver, const QWidget* top)
{
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window() == top;
    return receiver == top->windowHandle();
}

class InputGate : public QObject {
public:
    explicit InputGate(std::function<QWidgetList()> liveControls) : liveControls_(std::move(liveControls))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return isUserInput(event->type()) && !letsThrough(watched, event);
    }

private:
    bool landsOnLive(const QObject* receiver, const QMouseEvent& mouse) const
    {
        for (const QWidget* control : liveControls_()) {
            if (control && control->isVisible() && withinWindow(receiver, control->window()) &&
                control->rect().contains(control->mapFromGlobal(mouse.globalPosition()).toPoint()))
                return true;
        }
        return false;
    }

    bool letsThrough(const QObject* receiver, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressLetThrough_ = landsOnLive(receiver, *static_cast<QMouseEvent*>(event));
            return pressLetThrough_;
        case QEvent::MouseButtonRelease:
            // The release belongs to its press, wherever the pointer went meanwhile:
            // a button let down keeps no pressed look, and one pressed elsewhere gets nothing.
            return pressLetThrough_;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                   liveControls_().contains(QApplication::focusWidget());
        }
        default:
            return false;
        }
    }

    std::function<QWidgetList()> liveControls_;
    bool pressLetThrough_ = false;
};

bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace

// Shared with the work's thread, which may outlive the LongWork once cancelled: only
// what that thread touches is guarded; the rest belongs to the GUI thread.
struct LongWork::State {
    std::function<QWidgetList()> liveControls;
    QPointer<QWidget> owner;
    std::unique_ptr<ProgressWindow> window;
    std::function<void()> tick;
    QString text;
    qint64 done = 0;
    qint64 total = -1;
    QElapsedTimer started;
    QElapsedTimer sinceTurn;
    Cancellation cancellation;

    std::atomic<bool> finished{false};
    std::atomic<bool> released{false};
    std::exception_ptr failure;  // written before `finished`
    std::mutex wakeLock;
    QEventLoop* waiting = nullptr;

    QWidgetList live() const
    {
        QWidgetList controls = liveControls ? liveControls() : QWidgetList();
        if (window)
            controls << window->cancelButton();
        return controls;
    }

    // Takes in the work's results, and past a second shows how far it is.
    void turn()
    {
        sinceTurn.restart();
        if (tick)
            tick();
        if (!window && owner && started.elapsed() >= kProgressAfterMs) {
            window = std::make_unique<ProgressWindow>(owner);
            QObject::connect(window.get(), &ProgressWindow::cancelRequested, [this] { cancellation.cancel(); });
            window->setProgress(text, done, total);
            window->show();
        }
    }

    void wake()
    {
        const std::lock_guard guard(wakeLock);
        if (waiting)
            QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
    }
};

LongWork::LongWork(std::function<QWidgetList()> liveControls) : state_(std::make_shared<State>())
{
    state_->liveControls = std::move(liveControls);
}

// The window goes here, on the GUI thread, whatever thread lets go of the state last.
LongWork::~LongWork() { state_->window.reset(); }

void LongWork::showProgressOver(QWidget* owner) { state_->owner = owner; }

void LongWork::onTick(std::function<void()> tick) { state_->tick = std::move(tick); }

void LongWork::setProgress(const QString& text, qint64 done, qint64 total)
{
    state_->text = text;
    state_->done = done;
    state_->total = total;
    if (state_->window)
        state_->window->setProgress(text, done, total);
}

Cancellation& LongWork::cancellation() { return state_->cancellation; }

void LongWork::releaseCaller()
{
    state_->released = true;
    state_->wake();
}

void LongWork::runOffThread(std::function<void()> call)
{
    if (!onGuiThread()) {
        call();
        return;
    }
    const std::shared_ptr<State> state = state_;
    state->started.start();
    const InputGate gate([state] { return state->live(); });
    const auto over = [&] { return state->finished || (state->cancellation.cancelled() && state->released); };
    QEventLoop loop;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, &loop, [&] {
        state->turn();
        if (over())
            loop.quit();
    });
    turns.start(kTurnMs);
    {
        const std::lock_guard guard(state->wakeLock);
        state->waiting = &loop;
    }
    std::thread worker([state, call = std::move(call)] {
        try {
            call();
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->finished = true;
        state->wake();
    });
    while (!over())
        loop.exec();
    {
        const std::lock_guard guard(state->wakeLock);
        state->waiting = nullptr;
    }
    turns.stop();
    state->window.reset();
    if (!state->finished) {
        // Cancelled: the rest of the work needs nothing of ours and ends on its own.
        worker.detach();
        return;
    }
    worker.join();
    if (state->tick)
        state->tick();
    if (state->failure)
        std::rethrow_exception(state->failure);
}

void LongWork::runHere(const std::function<void()>& call)
{
    state_->started.start();
    state_->sinceTurn.start();
    const std::shared_ptr<State> state = state_;
    const InputGate gate([state] { return state->live(); });
    call();
    state_->window.reset();
}

void LongWork::pause()
{
    if (state_->sinceTurn.isValid() && state_->sinceTurn.elapsed() < kTurnMs)
        return;
    QCoreApplication::processEvents();
    state_->turn();
}

void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<QWidgetList()>& liveControls)
{
    LongWork work(liveControls);
    work.runOffThread(call);
}
