#include "ui/inputgate.h"

#include "ui/userinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

const char kLiveProperty[] = "ensayosLiveDuringWork";

bool isLive(const QWidget* w) { return w && w->property(kLiveProperty).toBool(); }

// Whether `receiver`, a widget or the window system's window under it, belongs to the
// top-level window `top`.
bool withinWindow(const QObject* receiver, const QWidget* top)
{
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window() == top;
    return receiver == top->windowHandle();
}

bool landsOnLive(const QObject* receiver, const QMouseEvent& mouse)
{
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !withinWindow(receiver, top))
            continue;
        for (const QWidget* control : top->findChildren<QWidget*>())
            if (isLive(control) && control->isVisible() &&
                control->rect().contains(control->mapFromGlobal(mouse.globalPosition()).toPoint()))
                return true;
    }
    return false;
}

}  // namespace

void markLiveDuringWork(QWidget* control) { control->setProperty(kLiveProperty, true); }

InputGate::InputGate() { QCoreApplication::instance()->installEventFilter(this); }

InputGate::~InputGate() { QCoreApplication::instance()->removeEventFilter(this); }

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    return isUserInput(event->type()) && !letsThrough(watched, event);
}

bool InputGate::letsThrough(const QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressLetThrough_ = landsOnLive(receiver, *static_cast<QMouseEvent*>(event));
        return pressLetThrough_;
    case QEvent::MouseButtonRelease:
        // The release belongs to its press, wherever the pointer went meanwhile: a button
        // let down keeps no pressed look, and one pressed elsewhere gets nothing.
        return pressLetThrough_;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || isLive(QApplication::focusWidget());
    }
    default:
        return false;
    }
}
