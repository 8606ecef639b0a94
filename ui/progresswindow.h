#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The small window of long work: what is being done, a bar (busy while the total is not
// known) and "Cancelar", which Tab reaches and Enter or Escape presses. Closing the
// window cancels too.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* owner);

    void setProgress(const QString& text, qint64 done, qint64 total);
    QWidget* cancelButton() const;

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};
