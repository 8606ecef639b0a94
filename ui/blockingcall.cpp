#include "blockingcall.h"

#include "userinput.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <thread>

namespace {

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
    explicit InputGate(const std::function<QWidgetList()>& liveControls) : liveControls_(liveControls)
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
    QWidgetList live() const { return liveControls_ ? liveControls_() : QWidgetList(); }

    bool landsOnLive(const QObject* receiver, const QMouseEvent& mouse) const
    {
        for (const QWidget* control : live()) {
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
            return key == Qt::Key_Tab || key == Qt::Key_Backtab || live().contains(QApplication::focusWidget());
        }
        default:
            return false;
        }
    }

    const std::function<QWidgetList()>& liveControls_;
    bool pressLetThrough_ = false;
};

}  // namespace

void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<QWidgetList()>& liveControls)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        call();
        return;
    }
    QEventLoop loop;
    InputGate gate(liveControls);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
