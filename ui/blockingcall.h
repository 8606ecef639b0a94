#pragma once

#include "common/cancellation.h"

#include <QString>
#include <QWidgetList>

#include <functional>
#include <memory>

// How the program waits. Whatever blocks (connecting, a statement on the server, a
// large search or export) runs while the GUI thread keeps turning its event loop, so
// the windows paint and the window system never sees the program hang, and a close
// request is handled. Meanwhile the user's input reaches only the live controls: the
// main window's "Salir" and the progress window's "Cancelar"; nothing else can start.
// Where input lands is decided the way the user sees it, not by the object the window
// system hands it to first: a mouse button by the control's rectangle on screen, a key
// by the control with the keyboard focus. Tab and Shift+Tab still move the focus, so a
// live control can be reached from the keyboard.
//
// Work that runs past a second shows a small window of its own over the main window:
// what is being done, how far it is, and "Cancelar". That window is modal by the input
// gate rather than by the toolkit, so that "Salir" stays usable beside it.
//
// The one other place where events run inside an action is the grid's showing of its
// rows at the end of a search, which runs whatever waited in the queue, nested there
// (GridEnsayos::showAndDispatchEvents); the buttons' guards keep a button's own action
// from starting again inside it.
class LongWork {
public:
    explicit LongWork(std::function<QWidgetList()> liveControls);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Shows the progress window over `owner` once the work has run a second.
    void showProgressOver(QWidget* owner);
    // Runs on the GUI thread every few tens of milliseconds while the work runs, and
    // once more after it ends: where the work's results are taken in and its progress told.
    void onTick(std::function<void()> tick);
    // The progress window's text and bar; `total` below 0 shows a busy bar. GUI thread.
    void setProgress(const QString& text, qint64 done, qint64 total);
    // What "Cancelar" sets; the work looks at it, or hooks into it what to break off.
    Cancellation& cancellation();

    // Runs `call` on a thread of its own and returns when it ends; once cancelled, as
    // soon as `call` has let go of everything of the caller's (releaseCaller), and the
    // rest of it finishes on its own. An exception of `call` comes out here.
    void runOffThread(std::function<void()> call);
    // From `call` on its thread: from now on it uses nothing of the caller's.
    void releaseCaller();
    // Runs `call` here, on the GUI thread, for work that must stay there; `call` calls
    // pause() now and then, which turns the event loop.
    void runHere(const std::function<void()>& call);
    void pause();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A blocking call on a thread of its own, with the input gate and without progress:
// what the session's statements go through. Outside the GUI thread, or without an
// application object, the call simply runs in place.
void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<QWidgetList()>& liveControls);
