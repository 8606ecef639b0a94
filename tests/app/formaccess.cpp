/*
 * Lets tests find the main window and read its controls by name, and supplies the table of
 * controls with their labels. The values come from the widgets themselves, so a test sees what the
 * window holds and not the program's state.
 */
#include "tests/app/formaccess.h"

#include "sistemas/abm/formmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

FormMain* findWindow(const QString& name)
{
    // A top-level widget has to be a FormMain as well as bear the name, so a box with the same
    // name is passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<FormMain*>(w); form && form->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return form;
    return nullptr;
}

QVariant valueOf(const FormMain& form, const QString& controlName)
{
    QWidget* w = form.control(controlName);
    // Qt counts rows from 0 and gives -1 for no selection, so adding 1 makes the first row 1 and
    // no selection 0.
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentIndex() + 1;
    if (auto* picker = qobject_cast<QDateEdit*>(w))
        return picker->date();
    if (auto* box = qobject_cast<QLineEdit*>(w))
        return box->text();
    // An unknown name or another kind of control gives an invalid QVariant.
    return {};
}

void addLabelledControlRows()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    for (const auto& [control, caption] :
         {std::pair{"cb_ensayo", "Ensayo"}, std::pair{"fechaDesde", "Desde"}, std::pair{"fechaHasta", "Hasta"},
          std::pair{"cb_orden", "Orden"}, std::pair{"txt_clave", "clave"}})
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(caption);
}
