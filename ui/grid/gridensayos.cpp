#include "gridensayos.h"

#include "columndefs.h"
#include "gridmodel.h"
#include "gridview.h"
#include "messagebox.h"
#include "programerror.h"
#include "cellpicture.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHeaderView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool validColumn(int column) { return column >= 1 && column <= kGridColumnCount; }

QFont gridFont() { return QFont(QStringLiteral("Arial"), 9); }

} // namespace

struct GridEnsayos::Private {
    GridModel* model = nullptr;
    GridView* view = nullptr;
    std::vector<int> hidden;  // in the order they were hidden

    QHeaderView* header() const { return view->horizontalHeader(); }
    bool isHidden(int column) const { return std::find(hidden.begin(), hidden.end(), column) != hidden.end(); }
    void forget(int column) { hidden.erase(std::remove(hidden.begin(), hidden.end(), column), hidden.end()); }
    int width(int column) const
    {
        return header()->isSectionHidden(column - 1) ? 0 : header()->sectionSize(column - 1);
    }
    void setWidth(int column, int width)
    {
        if (width == 0) {
            header()->setSectionHidden(column - 1, true);
        } else {
            header()->setSectionHidden(column - 1, false);
            header()->resizeSection(column - 1, width);
        }
    }
    bool isFirstVisible(int column) const
    {
        for (int v = 0; v < kGridColumnCount; ++v) {
            const int logical = header()->logicalIndex(v);
            if (!header()->isSectionHidden(logical))
                return logical == column - 1;
        }
        return false;
    }
    void showWidthsMessage(GridEnsayos& grid)
    {
        QString text = QStringLiteral("ancho valor=");
        for (int c = 1; c <= kGridColumnCount; ++c) {
            if (c > 1)
                text += QStringLiteral(" , ");
            text += QStringLiteral("%1").arg(grid.columnWidth(c), 10);
        }
        msgInfo(text);
    }
};

GridEnsayos::GridEnsayos(QWidget* parent) : QFrame(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("grid_ensayos"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setContextMenuPolicy(Qt::NoContextMenu);

    d->model = new GridModel(this);
    d->view = new GridView(d->model, this);
    QTableView* view = d->view;
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(gridFont());
    view->setContextMenuPolicy(Qt::NoContextMenu);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setTabKeyNavigation(false);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFocusPolicy(Qt::StrongFocus);

    QPalette palette = view->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(243, 243, 243));
        palette.setColor(group, QPalette::Text, QColor(0, 0, 0));
    }
    view->setPalette(palette);

    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(gridFont()).height() + 4);

    QHeaderView* header = d->header();
    header->setFont(gridFont());
    header->setContextMenuPolicy(Qt::NoContextMenu);
    header->setSectionsClickable(false);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < kGridColumnCount; ++c)
        header->resizeSection(c, kColumnDefs[c].width);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    setFocusProxy(view);

    connect(d->view, &GridView::rowAreaDoubleClicked, this, [this] { d->showWidthsMessage(*this); });
}

GridEnsayos::~GridEnsayos() = default;

QTableView* GridEnsayos::view() const { return d->view; }

void GridEnsayos::deleteAllItems() { d->model->clear(); }

QString GridEnsayos::header(int column) const
{
    return validColumn(column) ? d->model->headerText(column - 1) : QString();
}

QString GridEnsayos::header(int column, const QString& text)
{
    if (!validColumn(column))
        return QString();
    d->model->setHeaderText(column - 1, text);
    return text;
}

void GridEnsayos::columnHide(int column)
{
    if (!validColumn(column) || d->isHidden(column))
        return;
    d->setWidth(column, 0);
    d->hidden.push_back(column);
}

void GridEnsayos::columnShow(int column)
{
    if (!d->isHidden(column))
        return;
    d->model->commitRows();
    d->header()->setSectionHidden(column - 1, false);
    const int fit = std::max(d->view->headerFitWidth(column - 1), d->view->contentFitWidth(column - 1));
    d->setWidth(column, std::max(1, fit + (d->isFirstVisible(column) ? 6 : 0)));
    d->forget(column);
}

int GridEnsayos::columnWidth(int column)
{
    return validColumn(column) ? d->width(column) : 0;
}

int GridEnsayos::columnWidth(int column, int width)
{
    if (!validColumn(column))
        return 0;
    if (width < 0)
        return d->width(column);
    d->setWidth(column, width);
    if (width == 0) {
        if (!d->isHidden(column))
            d->hidden.push_back(column);
    } else {
        d->forget(column);
    }
    return d->width(column);
}

void GridEnsayos::addItem(std::span<const FieldValue> values)
{
    if (values.size() != static_cast<std::size_t>(kGridColumnCount))
        throw ProgramError("Grid", "Grid.AddItem: Item size mismatch. Program Terminated.");
    d->model->appendRow(values);
}

void GridEnsayos::goTop()
{
    d->model->commitRows();
    if (d->model->rowCount() > 0)
        d->view->selectRow(0);
}

void GridEnsayos::show()
{
    d->model->commitRows();
    QFrame::show();
    // Every event waiting now, and every one that those post in turn, runs before we return.
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QCoreApplication::sendPostedEvents();
    while (dispatcher && dispatcher->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
}

void GridEnsayos::refresh()
{
    d->model->commitRows();
    d->header()->viewport()->update();
    d->view->viewport()->update();
}

void GridEnsayos::refreshData() {}

int GridEnsayos::value() const
{
    d->model->commitRows();
    return d->view->selectedRow() + 1;
}

void GridEnsayos::value(int row)
{
    d->model->commitRows();
    if (row >= 1 && row <= d->model->rowCount())
        d->view->selectRow(row - 1);
}

int GridEnsayos::itemCount() const { return d->model->storedRowCount(); }

std::optional<FieldValue> GridEnsayos::cell(int row, int column) const
{
    if (row < 1 || row > d->model->storedRowCount() || !validColumn(column))
        return std::nullopt;
    return cellValue(static_cast<GridColumn>(column), d->model->cellText(row - 1, column - 1));
}

std::vector<int> GridEnsayos::columnOrder() const
{
    std::vector<int> order;
    order.reserve(kGridColumnCount);
    for (int v = 0; v < kGridColumnCount; ++v)
        order.push_back(d->header()->logicalIndex(v) + 1);
    return order;
}
