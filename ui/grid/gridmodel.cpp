#include "ui/grid/gridmodel.h"

#include <QMetaObject>

namespace {

Qt::Alignment alignmentOf(int column)
{
    const bool right = kGridColumns[static_cast<std::size_t>(column)].alignment == ColumnAlignment::Right;
    return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    for (std::size_t c = 0; c < headers_.size(); ++c) {
        const std::string_view header = kGridColumns[c].header;
        headers_[c] = QString::fromUtf8(header.data(), static_cast<qsizetype>(header.size()));
    }
}

void GridModel::appendRow(std::span<const FieldValue> values)
{
    store_.append(values);
    if (!commitPosted_) {
        commitPosted_ = true;
        QMetaObject::invokeMethod(this, &GridModel::commitPostedRows, Qt::QueuedConnection);
    }
}

void GridModel::appendRows(RowStore&& rows)
{
    store_.append(std::move(rows));
    commitRows();
}

void GridModel::commitPostedRows()
{
    commitPosted_ = false;
    commitRows();
}

void GridModel::commitRows()
{
    const int total = store_.rowCount();
    if (total <= committed_)
        return;
    beginInsertRows(QModelIndex(), committed_, total - 1);
    committed_ = total;
    endInsertRows();
}

void GridModel::clear()
{
    beginResetModel();
    store_.clear();
    committed_ = 0;
    endResetModel();
}

void GridModel::setHeaderText(int column, const QString& text)
{
    headers_[static_cast<std::size_t>(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : committed_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kGridColumnCount; }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= committed_)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view text = store_.cell(index.row(), index.column()).text;
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
