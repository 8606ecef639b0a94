#include "gridmodel.h"

#include "columndefs.h"

#include <QMetaObject>

namespace {

Qt::Alignment alignmentOf(int column)
{
    return (kColumnDefs[column].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    for (int c = 0; c < kGridColumnCount; ++c)
        headers_[c] = QString::fromUtf8(kColumnDefs[c].header);
}

void GridModel::appendRow(std::span<const FieldValue> values)
{
    store_.append(values);
    if (!commitPosted_) {
        commitPosted_ = true;
        QMetaObject::invokeMethod(this, &GridModel::commitPostedRows, Qt::QueuedConnection);
    }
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
    headers_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : committed_;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumnCount;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= committed_)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view text = store_.cell(index.row(), index.column());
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
        return headers_[section];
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
