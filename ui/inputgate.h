#pragma once

#include <QObject>

class QWidget;

// Marks a control as live: usable while long work runs ("Salir", "Cancelar").
void markLiveDuringWork(QWidget* control);

// While it lives, the user's input reaches only the live controls, wherever they are
// among the program's windows. Where input lands is decided the way the user sees it,
// not by the object the window system hands it to first: a mouse button by the control's
// rectangle on screen, a key by the control with the keyboard focus. Tab and Shift+Tab
// still move the focus, so a live control can be reached from the keyboard.
class InputGate : public QObject {
public:
    InputGate();
    ~InputGate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool letsThrough(const QObject* receiver, QEvent* event);

    bool pressLetThrough_ = false;
};
