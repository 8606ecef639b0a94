#pragma once

#include <QLineEdit>

// The access-code box: masked, and Insert switches between inserting and
// overwriting; every time it gets the focus it is back to inserting.
class ClaveEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ClaveEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool overwrite_ = false;
};
