#pragma once

#include "ui/grid/typeahead.h"

#include <QElapsedTimer>
#include <QTableView>

class GridModel;

// The table widget of the results grid: a read-only list of whole rows, selected one at
// a time (the wheel steps the selection, typing searches column 1).
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(GridModel* model, QWidget* parent = nullptr);

    // Row from 0, or -1 for none.
    int selectedRow() const;
    // Selects the row, makes it current and scrolls it into view, up or down only.
    void selectAndShowRow(int row);

    int headerFitWidth(int column) const;
    int contentFitWidth(int column) const;

signals:
    void rowAreaDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void typeAhead(const QString& typed);
    void selectFirstMatch(const QString& wanted);

    GridModel* model_;
    QElapsedTimer started_;  // the type-ahead's pauses are measured on it
    TypeAhead typeAhead_;
};
