#pragma once

#include <QGuiApplication>

// Shows the busy cursor while long work runs (the program still takes "Salir" and
// "Cancelar" meanwhile); release() ends it early, before a message box or before the
// window handles events again.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void release()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};
