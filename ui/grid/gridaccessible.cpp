/*
 * Presents the results grid to assistive technology as a table whose first row is the column
 * headers. Qt asks gridFactory for an interface to a widget, and a GridView gets a table object
 * that makes cell objects on demand and remembers them by id. Positions given by callers count the
 * columns on screen, while cells and the model use logical columns; shownColumns translates
 * between the two. Child numbers run row by row, headers first, and gridAccessibleChild must
 * number cells exactly as the table's child() does, because the view announces its changes with
 * those numbers.
 */
#include "ui/grid/gridaccessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <mutex>

namespace {

// The logical numbers of the columns on screen, in their order on screen.
QList<int> shownColumns(const QTableView& view)
{
    // Read afresh from the header on each call, so a column the user has moved or the grid has
    // hidden is reflected at once and nothing needs to be kept in step.
    const QHeaderView* header = view.horizontalHeader();
    QList<int> shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            shown.append(logical);
    }
    return shown;
}

// The rectangle comes in the widget's own coordinates and leaves in screen coordinates, which is
// what accessibility interfaces report.
QRect globalRect(const QWidget* widget, QRect rect) { return rect.translated(widget->mapToGlobal(QPoint(0, 0))); }

// A cell of the grid (`row` from 0) or a column's header (`row` -1), by its logical column.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(QTableView* view, int row, int column) : view_(view), row_(row), column_(column) {}

    bool isValid() const override
    {
        // A header's row of -1 passes the row test even in an empty model, so headers stay valid
        // with no rows. A cell turns invalid when its view is gone, its row no longer exists or
        // its column is hidden.
        return view_ && view_->model() && row_ < view_->model()->rowCount() &&
               !view_->horizontalHeader()->isSectionHidden(column_);
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    // Looked up from the view each time rather than stored, so the cell holds no pointer to a
    // table object that could be deleted before it.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is answered: the header text for a header, the displayed text for a cell.
        if (t != QAccessible::Name || !isValid())
            return {};
        if (isHeader())
            return view_->model()->headerData(column_, Qt::Horizontal).toString();
        return view_->model()->index(row_, column_).data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (isHeader()) {
            const QHeaderView* header = view_->horizontalHeader();
            // The header paints in a viewport of its own, so its sections are measured and mapped
            // from there, not from the viewport of the rows.
            return globalRect(header->viewport(), QRect(header->sectionViewportPosition(column_), 0,
                                                        header->sectionSize(column_), header->height()));
        }
        return globalRect(view_->viewport(), view_->visualRect(view_->model()->index(row_, column_)));
    }
    QAccessible::Role role() const override { return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QWidget* area = isHeader() ? view_->horizontalHeader()->viewport() : view_->viewport();
        // A cell counts as visible if any part of it overlaps the area it is drawn in, so one
        // scrolled half out of view is still visible and one scrolled fully away is not.
        if (!view_->isVisible() || !globalRect(area, area->rect()).intersects(rect()))
            state.invisible = true;
        if (!isHeader()) {
            state.focusable = true;
            state.selectable = true;
            state.selected = isSelected();
            const QModelIndex current = view_->currentIndex();
            // The view's current cell is focused only while the view itself has keyboard focus;
            // otherwise two widgets could claim focus at once.
            state.focused = view_->hasFocus() && current.row() == row_ && current.column() == column_;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Headers are plain children without the cell interface, so row_ -1 never reaches a client
        // as a cell's row index.
        return type == QAccessible::TableCellInterface && !isHeader()
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override
    {
        return !isHeader() && view_->selectionModel() && view_->selectionModel()->isRowSelected(row_, QModelIndex());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // The place on screen, not the logical column: it changes when columns are moved or hidden,
    // and is -1 for a hidden one.
    int columnIndex() const override { return shownColumns(*view_).indexOf(column_); }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    const QTableView* view() const { return view_; }
    int row() const { return row_; }
    int column() const { return column_; }

private:
    bool isHeader() const { return row_ < 0; }

    // Clears itself when the view is destroyed, which lets isValid() detect a cell that has
    // outlived its grid.
    QPointer<QTableView> view_;
    int row_;
    int column_;
};

class GridTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTableAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cells live in Qt's cache, not in this object, so they must be removed here or they would
    // stay behind.
    ~GridTableAccessible() override { forgetCells(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The extra row is the headers: 7 shown columns and 10 rows make 77 children.
    int childCount() const override { return static_cast<int>(shownColumns(*view()).size()) * (rowCount() + 1); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> shown = shownColumns(*view());
        if (index < 0 || shown.isEmpty() || index >= childCount())
            return nullptr;
        // With 7 columns shown, child 9 gives 9 / 7 - 1 = row 0 and 9 % 7 = 2, the third column on
        // screen; children 0 to 6 give row -1, the headers. The empty check above also keeps this
        // from dividing by zero.
        return cell(static_cast<int>(index / shown.size()) - 1, shown[index % shown.size()]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* c = dynamic_cast<const GridCellAccessible*>(child);
        // Children of another grid, objects of another type and cells no longer valid have no
        // number here.
        if (!c || c->view() != view() || !c->isValid())
            return -1;
        // Header cells are numbered by their place on screen alone, as they form the first row.
        if (c->row() < 0)
            return static_cast<int>(shownColumns(*view()).indexOf(c->column()));
        return gridAccessibleChild(*view(), view()->model()->index(c->row(), c->column()));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QHeaderView* header = view()->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        // The header is tried first because its area lies outside the rows' viewport. To the right
        // of the last column there is no section, and the answer is null.
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            return column < 0 ? nullptr : cell(-1, column);
        }
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // No child has focus while the view lacks it, even though the view keeps its current cell.
        return view()->hasFocus() && current.isValid() ? cell(current.row(), current.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const QList<int> shown = shownColumns(*view());
        if (row < 0 || row >= rowCount() || column < 0 || column >= shown.size())
            return nullptr;
        // `column` is a place on screen, and cells are kept by logical column: with logical column
        // 2 hidden, place 2 is logical column 3.
        return cell(row, shown[column]);
    }
    int selectedCellCount() const override
    {
        // Selection goes by whole rows, so the count is rows times shown columns and must agree
        // with the list selectedCells() builds.
        return selectedRowCount() * static_cast<int>(shownColumns(*view()).size());
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        const QList<int> shown = shownColumns(*view());
        for (const int row : selectedRows())
            for (const int column : shown)
                cells.append(cell(row, column));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        const QList<int> shown = shownColumns(*view());
        // Here too the number is a place on screen and is translated before the model is asked.
        return column < 0 || column >= shown.size()
                   ? QString()
                   : view()->model()->headerData(shown[column], Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return static_cast<int>(shownColumns(*view()).size()); }
    // Headers are not counted as a row here, although they take up the first row of child numbers.
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (view()->selectionModel())
            for (const QModelIndex& index : view()->selectionModel()->selectedRows())
                rows.append(index.row());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        // Rejected rows return false and leave the present selection alone.
        if (row < 0 || row >= rowCount())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // One row stays selected, as the user leaves it.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // Rows come only at the end, so the cells known so far keep their places.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted)
            forgetCells();
    }

private:
    // The cast holds because gridFactory makes this object only for a GridView, which derives from
    // QTableView.
    QTableView* view() const { return static_cast<QTableView*>(widget()); }

    QAccessibleInterface* cell(int row, int column) const
    {
        // Row + 1 fills the upper 32 bits and the logical column the lower: the header of column 5
        // has key 5, and row 2 of that column has (3 << 32) | 5. As the key uses logical columns,
        // moving or hiding columns leaves known cells usable.
        const quint64 key = (static_cast<quint64>(row + 1) << 32) | static_cast<quint32>(column);
        if (const auto known = cells_.constFind(key); known != cells_.cend())
            return QAccessible::accessibleInterface(known.value());
        auto* made = new GridCellAccessible(view(), row, column);
        // Registering hands the cell to Qt's cache, which owns it from then on. Only its id is
        // kept here, and repeated requests for one cell return the same object.
        cells_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void forgetCells()
    {
        // Deleting by id destroys the cell objects, so pointers handed out earlier are no longer
        // usable after this. The ids are dropped afterwards so that none is looked up again.
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // Made when first asked for, by (row + 1, logical column).
    mutable QHash<quint64, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    const QAccessibleInterface* grid = parent();
    const int index = columnIndex();
    if (!grid || index < 0)
        return {};
    // Headers are the table's first children, so a column's place on screen is also its header's
    // child number.
    return {grid->child(index)};
}

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name before those of its base classes, so GridView is
    // claimed here ahead of the stock QTableView interface. Null leaves other classes to the other
    // factories.
    if (className == QLatin1String("GridView") && object && object->isWidgetType())
        return new GridTableAccessible(static_cast<QTableView*>(object));
    return nullptr;
}

}  // namespace

void installGridAccessibility()
{
    static std::once_flag installed;
    // Every GridView constructor calls this; only the first call installs the factory.
    std::call_once(installed, [] { QAccessible::installFactory(gridFactory); });
}

int gridAccessibleChild(const QTableView& view, const QModelIndex& index)
{
    const QList<int> shown = shownColumns(view);
    const auto column = shown.indexOf(index.column());
    if (!index.isValid() || column < 0)
        return -1;
    // The inverse of child(): with 7 columns shown, row 0 in the third of them is (0 + 1) * 7 + 2
    // = 9. The + 1 steps over the headers.
    return static_cast<int>((index.row() + 1) * shown.size() + column);
}
