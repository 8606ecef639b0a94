/*
 * Shows the progress of long work over its owner's window and lets the user ask to cancel. Escape
 * and closing the window both click the button, so every request takes the same path to
 * cancelRequested. Asking does not close the window; its creator takes it down.
 */
#include "ui/progresswindow.h"

#include "ui/inputgate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 360;
// QProgressBar counts in int; a count of rows may not fit.
constexpr int kBarSteps = 1000;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancelar"), this))
{
    setObjectName(QStringLiteral("form_progreso"));
    setWindowTitle(QStringLiteral("Ensayos"));
    setFont(owner ? owner->font() : font());
    bar_->setTextVisible(false);
    // The bar is named by what is being done.
    text_->setBuddy(bar_);
    cancel_->setObjectName(QStringLiteral("bt_cancelar"));
    // Without the mark the input gate would swallow the button's clicks and keys during the work.
    markLiveDuringWork(cancel_);
    cancel_->setAutoDefault(true);
    cancel_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    setFixedWidth(kWidth);
    setFocusProxy(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // Disabled before the signal, so the request goes out only once.
        cancel_->setEnabled(false);
        emit cancelRequested();
    });
}

void ProgressWindow::setProgress(const QString& text, qint64 done, qint64 total)
{
    text_->setText(text);
    if (total < 0) {
        // An unknown total: an empty range makes the bar show busy.
        bar_->setRange(0, 0);
        return;
    }
    bar_->setRange(0, kBarSteps);
    // 3 of 8 gives 3000 / 8 = 375 steps; a zero total shows full instead of dividing by zero.
    bar_->setValue(total == 0 ? kBarSteps : static_cast<int>(done * kBarSteps / total));
}

QWidget* ProgressWindow::cancelButton() const { return cancel_; }

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && cancel_->isEnabled()) {
        cancel_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (cancel_->isEnabled())
        cancel_->click();
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Over the middle of the window it belongs to.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    activateWindow();
    // The gate passes keys other than Tab only while a live control has the focus, so Escape
    // depends on this.
    cancel_->setFocus(Qt::ActiveWindowFocusReason);
}
