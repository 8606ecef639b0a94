#include "tests/app/formaccess.h"

#include "sistemas/abm/formmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

FormMain* findWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<FormMain*>(w); form && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return nullptr;
}

QVariant valueOf(const FormMain& form, const QString& controlName)
{
    QWidget* w = form.control(controlName);
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentIndex() + 1;
    if (auto* picker = qobject_cast<QDateEdit*>(w))
        return picker->date();
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    return {};
}
