/*
 * Builds the results grid from a model and a table view, and offers it to callers with rows and
 * columns counted from 1. Rows go straight to the model, while column widths, order and visibility
 * live in the view's header, whose sections count from 0, so each call converts on the way. The
 * hidden flags record which columns were hidden through this class and change together with the
 * header. Selection, fitting and keyboard handling are left to the view.
 */
#include "ui/grid/gridensayos.h"

#include "ui/grid/gridmodel.h"
#include "ui/grid/gridview.h"
#include "ui/messagebox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHeaderView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <bitset>

namespace {

// Guards the public column calls; the helpers in Private that subtract 1 mostly rely on this check
// having been made.
bool validColumn(int column) { return column >= 1 && column <= kGridColumnCount; }

QFont gridFont() { return QFont(QStringLiteral("Arial"), 9); }

const QColor kCellBackground(243, 243, 243);
const QColor kCellText(0, 0, 0);
// Room above and below a row's text, so rows do not crowd each other.
constexpr int kRowPadding = 4;
// The first column in view is fitted 6 pixels wider than its text: the grid's rows
// start with a little room on the left.
constexpr int kFirstColumnExtraWidth = 6;
// The widths message writes each width right-aligned in this many characters.
constexpr int kWidthFieldLength = 10;

}  // namespace

struct GridEnsayos::Private {
    // Model and view are children of the frame, which deletes them; these pointers own nothing.
    GridModel* model = nullptr;
    GridView* view = nullptr;
    std::bitset<kGridColumnCount> hidden;  // by column number - 1

    QHeaderView* header() const { return view->horizontalHeader(); }
    // An invalid number counts as not hidden, which also makes columnShow ignore it.
    bool isHidden(int column) const { return validColumn(column) && hidden.test(static_cast<std::size_t>(column - 1)); }
    void setHidden(int column, bool on) { hidden.set(static_cast<std::size_t>(column - 1), on); }
    int width(int column) const
    {
        return header()->isSectionHidden(column - 1) ? 0 : header()->sectionSize(column - 1);
    }
    void setWidth(int column, int width)
    {
        // Width 0 means hidden. Any other width shows the section and then sizes it.
        if (width == 0) {
            header()->setSectionHidden(column - 1, true);
        } else {
            header()->setSectionHidden(column - 1, false);
            header()->resizeSection(column - 1, width);
        }
    }
    bool isFirstVisible(int column) const
    {
        // Goes by place on screen, since the user can drag columns: the first one in view need not
        // be column 1.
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
            // A width of 75 becomes eight spaces and "75"; a hidden column is listed as 0.
            text += QStringLiteral("%1").arg(grid.columnWidth(c), kWidthFieldLength);
        }
        msgInfo(text);
    }
};

GridEnsayos::GridEnsayos(QWidget* parent) : QFrame(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("grid_ensayos"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // This policy passes a context menu request on to the parent, so with the view and header set
    // likewise a right click in the grid is left to whatever contains it.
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
    // Tab moves on to the next widget instead of walking through the cells.
    view->setTabKeyNavigation(false);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(QStringLiteral("Resultados"));

    QPalette palette = view->palette();
    // Set for all three groups so the cells keep their colours when the window is inactive or the
    // grid disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, kCellBackground);
        palette.setColor(group, QPalette::Text, kCellText);
    }
    view->setPalette(palette);

    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // All rows share one fixed height taken from the font: a font 15 pixels high gives rows of 19.
    rows->setDefaultSectionSize(QFontMetrics(gridFont()).height() + kRowPadding);

    QHeaderView* header = d->header();
    header->setFont(gridFont());
    header->setContextMenuPolicy(Qt::NoContextMenu);
    header->setSectionsClickable(false);
    // Dragging changes only the order on screen. Model columns and the public column numbers stay
    // as they are.
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The widths are the grid's own; a style's minimum would widen the narrow columns.
    header->setMinimumSectionSize(1);
    // The sections exist by now because GridView's constructor has already set the model.
    for (int c = 0; c < kGridColumnCount; ++c)
        header->resizeSection(c, kGridColumns[static_cast<std::size_t>(c)].width);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Giving focus to the frame gives it to the view, which handles the keys.
    setFocusProxy(view);

    connect(d->view, &GridView::rowAreaDoubleClicked, this, [this] { d->showWidthsMessage(*this); });
}

GridEnsayos::~GridEnsayos() = default;

void GridEnsayos::deleteAllItems() { d->model->clear(); }

QString GridEnsayos::header(int column) const
{
    return validColumn(column) ? d->model->headerText(column - 1) : QString();
}

QString GridEnsayos::header(int column, const QString& text)
{
    // An invalid column changes nothing and returns an empty string; otherwise the new text is
    // returned.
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
    d->setHidden(column, true);
}

void GridEnsayos::columnShow(int column)
{
    // Only a column hidden through columnHide is shown; for one already in view its width is left
    // as the user set it.
    if (!d->isHidden(column))
        return;
    // Must come before measuring: a hidden section has a size hint of 0, and isFirstVisible passes
    // over hidden sections.
    d->header()->setSectionHidden(column - 1, false);
    const int fit = std::max(d->view->headerFitWidth(column - 1), d->view->contentFitWidth(column - 1));
    // The old width is not restored but fitted anew to the header and the rows on screen. A header
    // of 40 and contents of 62 give 62, or 68 for the first column in view. At least 1 is needed,
    // as setWidth takes 0 to mean hide.
    d->setWidth(column, std::max(1, fit + (d->isFirstVisible(column) ? kFirstColumnExtraWidth : 0)));
    d->setHidden(column, false);
}

int GridEnsayos::columnWidth(int column) { return validColumn(column) ? d->width(column) : 0; }

void GridEnsayos::addRows(RowStore&& rows) { d->model->appendRows(std::move(rows)); }

void GridEnsayos::goTop()
{
    // An empty grid has no row to select.
    if (d->model->rowCount() > 0)
        d->view->selectAndShowRow(0);
}

void GridEnsayos::showAndDispatchEvents()
{
    show();
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QCoreApplication::sendPostedEvents();
    // Each pass may run handlers that post more events, so posted ones are sent again until a pass
    // finds nothing to do. Any slot can run in here, including ones that change this grid, so
    // callers shouldn't count on its state being unchanged afterwards.
    while (dispatcher && dispatcher->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
}

void GridEnsayos::refresh()
{
    // Header and rows paint in separate viewports, so each needs its own update.
    d->header()->viewport()->update();
    d->view->viewport()->update();
}

// The view reports -1 for no selection, which becomes 0 here.
int GridEnsayos::value() const { return d->view->selectedRow() + 1; }

int GridEnsayos::itemCount() const { return d->model->rowCount(); }

const RowStore& GridEnsayos::rows() const { return d->model->rows(); }

std::vector<int> GridEnsayos::columnOrder() const
{
    std::vector<int> order;
    order.reserve(kGridColumnCount);
    // Hidden columns are listed too, at their place. Dragging column 3 to the front gives 3, 1, 2,
    // 4 and so on.
    for (int v = 0; v < kGridColumnCount; ++v)
        order.push_back(d->header()->logicalIndex(v) + 1);
    return order;
}
