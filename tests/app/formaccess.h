#pragma once

#include <QString>
#include <QVariant>

class FormMain;

// The top-level main window of that name, without regard to case; null when there is none.
FormMain* findWindow(const QString& name);

// What a control of the window holds, as the user sees it: cb_* the 1-based selected
// row (0 for none), fechaDesde and fechaHasta the date, txt_clave the text as typed.
QVariant valueOf(const FormMain& form, const QString& controlName);

// The rows of a data-driven test of the controls that a label names: "control" (its
// name) and "caption" (the label's text, which a screen reader says before its value).
void addLabelledControlRows();
