/*
 * Adds an overwrite mode to a masked line edit by selecting the character after the cursor, so
 * that the base class's own insertion replaces it.
 */
#include "sistemas/abm/claveedit.h"

#include <QKeyEvent>

ClaveEdit::ClaveEdit(QWidget* parent) : QLineEdit(parent) { setEchoMode(QLineEdit::Password); }

void ClaveEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        overwrite_ = !overwrite_;
        return;
    }
    const QString typed = event->text();
    // At the end of the text nothing is selected, so typing appends.
    if (overwrite_ && !hasSelectedText() && typed.size() == 1 && typed.at(0).isPrint() &&
        cursorPosition() < text().size())
        setSelection(cursorPosition(), 1);
    QLineEdit::keyPressEvent(event);
}

void ClaveEdit::focusInEvent(QFocusEvent* event)
{
    overwrite_ = false;
    QLineEdit::focusInEvent(event);
}
