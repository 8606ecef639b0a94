/*
 * Serves the packed rows of a RowStore to the view as text, with an alignment for each column.
 * Rows enter only as whole blocks at the end and leave only all together, and each change is
 * wrapped in the model's begin and end calls so that views stay in step. Columns count from 0
 * here.
 */
#include "ui/grid/gridmodel.h"

namespace {

Qt::Alignment alignmentOf(int column)
{
    const bool right = kGridColumns[static_cast<std::size_t>(column)].alignment == ColumnAlignment::Right;
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Headers are copied from the column table because setHeaderText may replace them later.
    for (std::size_t c = 0; c < headers_.size(); ++c) {
        const std::string_view header = kGridColumns[c].header;
        headers_[c] = QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
    }
}

void GridModel::appendRows(RowStore&& rows)
{
    // An empty block would announce a last row before its first, which is not a valid insertion.
    if (rows.rowCount() == 0)
        return;
    const int first = store_.rowCount();
    // With 100 rows held and 50 arriving, rows 100 to 149 are announced. The store may change only
    // between the two calls.
    beginInsertRows(QModelIndex(), first, first + rows.rowCount() - 1);
    store_.append(std::move(rows));
    endInsertRows();
}

void GridModel::clear()
{
    beginResetModel();
    store_.clear();
    endResetModel();
}

void GridModel::setHeaderText(int column, const QString& text)
{
    headers_[static_cast<std::size_t>(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : store_.rowCount(); }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGridColumnCount; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= store_.rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view text = store_.cell(index.row(), index.column()).text;
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        // Passed as a plain int, the form in which a variant carries this role.
        return static_cast<int>(alignmentOf(index.column()));
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kGridColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return headers_[static_cast<std::size_t>(section)];
    case Qt::TextAlignmentRole:
        return static_cast<int>(alignmentOf(section));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag the cells are read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
