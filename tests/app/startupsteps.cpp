#include "tests/app/startupsteps.h"

#include "sistemas/abm/formmain.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

FormMain& form() { return *findWindow("form_main"); }

QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(form().control(name)); }

void typeCode() { qobject_cast<QLineEdit*>(form().control("txt_clave"))->setText(kAccessCode); }

void whenProgressShown(std::function<void()> action)
{
    QTimer::singleShot(20, [action = std::move(action)]() mutable {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("form_progreso") && window->isVisible()) {
                action();
                return;
            }
        whenProgressShown(std::move(action));
    });
}

void clickOn(const char* name)
{
    QPushButton* b = button(name);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}
