#pragma once

#include <QObject>
#include <QTimer>

// Presses "Cancelar" as the user would, with the mouse, as soon as the progress window
// of long work is on screen, and remembers that it did.
class CancelAtProgress : public QObject {
public:
    CancelAtProgress();

    bool pressed() const { return pressed_; }

private:
    QTimer watch_;
    bool pressed_ = false;
};
