/*
 * Sorts event types by a fixed list alone, keeping no state between calls.
 */
#include "ui/userinput.h"

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt offers a key as ShortcutOverride before KeyPress or Shortcut, so one keystroke can match
    // twice.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    // Mere motion, such as MouseMove or DragMove, lands here and does not count.
    default:
        return false;
    }
}
