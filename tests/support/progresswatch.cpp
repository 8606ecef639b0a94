/*
 * Polls the top-level windows from a timer until a visible progress window has an enabled cancel
 * button, then clicks it once. The timer needs a running event loop in the thread that made the
 * object.
 */
#include "tests/support/progresswatch.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

CancelAtProgress::CancelAtProgress()
{
    connect(&watch_, &QTimer::timeout, this, [this] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* cancel = window->findChild<QPushButton*>(QStringLiteral("bt_cancelar"));
            if (window->objectName() == QStringLiteral("form_progreso") && window->isVisible() && cancel &&
                cancel->isEnabled()) {
                // Stopped before the click, since handling the click may run events and let the
                // timer fire again.
                watch_.stop();
                pressed_ = true;
                QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
                return;
            }
        }
    });
    watch_.start(20);
}
