#include "ui/grid/gridview.h"

#include "core/table/gridcolumns.h"
#include "ui/grid/celldelegate.h"
#include "ui/grid/gridaccessible.h"
#include "ui/grid/gridmodel.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

GridView::GridView(GridModel* model, QWidget* parent) : QTableView(parent), model_(model)
{
    started_.start();
    installGridAccessibility();
    setModel(model);
    setItemDelegate(new CellDelegate(this));
}

int GridView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void GridView::selectAndShowRow(int row)
{
    int column = currentIndex().column();
    if (column < 0)
        column = horizontalHeader()->logicalIndexAt(0);
    if (column < 0)
        column = 0;
    const QModelIndex index = model_->index(row, column);
    setCurrentIndex(index);
    // Showing a row leaves the columns in view where the user scrolled them.
    const int left = horizontalScrollBar()->value();
    scrollTo(index);
    horizontalScrollBar()->setValue(left);
}

int GridView::headerFitWidth(int column) const
{
    const QHeaderView* header = horizontalHeader();
    int width = header->sectionSizeHint(column);
    if (column == kGridColumnCount - 1) {
        // Fitted to its header, the last column takes the rest of the grid's width.
        int others = 0;
        for (int c = 0; c < model_->columnCount(); ++c)
            if (c != column && !header->isSectionHidden(c))
                others += header->sectionSize(c);
        width = std::max(width, viewport()->width() - others);
    }
    return width;
}

int GridView::contentFitWidth(int column) const
{
    // Only the rows on screen: fitting a million rows would stall the window.
    const int first = rowAt(0);
    if (first < 0)
        return 0;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model_->rowCount() - 1;
    int width = 0;
    for (int row = first; row <= last; ++row)
        width = std::max(width, sizeHintForIndex(model_->index(row, column)).width());
    return width > 0 && showGrid() ? width + 1 : width;
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, as in a list, not along the row.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

namespace {

// Tells assistive technology of a change at the first cell of `indexes` that is on screen.
void announce(QTableView* view, QAccessible::Event change, const QModelIndexList& indexes)
{
    for (const QModelIndex& index : indexes) {
        const int child = gridAccessibleChild(*view, index);
        if (child < 0)
            continue;
        QAccessibleEvent event(view, change);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
        return;
    }
}

}  // namespace

// QTableView's own announcements number the cells as if every column were on screen;
// these skip it and announce by the grid's accessible table instead.
void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && hasFocus())
        announce(this, QAccessible::Focus, {current});
}

void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (QAccessible::isActive()) {
        announce(this, QAccessible::SelectionAdd, selected.indexes());
        announce(this, QAccessible::SelectionRemove, deselected.indexes());
    }
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(event->modifiers() & Qt::AltModifier)) {
            QTableView::keyPressEvent(event);
            return;
        }
        break;
    default:
        break;
    }
    if (event->text().isEmpty() || (event->modifiers() & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    typeAhead(event->text());
    event->accept();
}

void GridView::typeAhead(const QString& typed)
{
    for (const char32_t c : typed.toUcs4())
        if (typeAhead_.feed(c, started_.elapsed()))
            selectFirstMatch(typeAhead_.text());
}

void GridView::selectFirstMatch(const QString& wanted)
{
    const int count = model_->rowCount();
    const int start = std::max(0, selectedRow());
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        const std::string_view text = model_->rows().cell(row, 0).text;
        if (QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                .startsWith(wanted, Qt::CaseInsensitive)) {
            selectAndShowRow(row);
            return;
        }
    }
}

void GridView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int step = event->angleDelta().y();
    const int row = selectedRow();
    if (step == 0 || row < 0)
        return;
    const int target = step > 0 ? row - 1 : row + 1;
    if (target >= 0 && target < model_->rowCount())
        selectAndShowRow(target);
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; the others do nothing here.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit rowAreaDoubleClicked();
}

void GridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
    // The grid's focus is on its current row: a screen reader reads it on arrival.
    if (QAccessible::isActive())
        announce(this, QAccessible::Focus, {currentIndex()});
}

void GridView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
