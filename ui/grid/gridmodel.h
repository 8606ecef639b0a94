#pragma once

#include "common/fieldvalue.h"
#include "core/table/gridcolumns.h"
#include "core/table/rowstore.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <span>

// The grid's rows as a table model of texts. Rows come a block at a time, each block
// one insertion: a view told about each of a million rows one by one would spend far
// longer on the notifications than on the rows.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Rows packed elsewhere, shown at once.
    void appendRows(RowStore&& rows);
    void clear();

    const RowStore& rows() const { return store_; }

    QString headerText(int column) const { return headers_[static_cast<std::size_t>(column)]; }
    void setHeaderText(int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    RowStore store_;
    std::array<QString, kGridColumnCount> headers_;
};
