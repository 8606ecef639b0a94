#pragma once

#include "common/fieldvalue.h"
#include "ui/grid/gridcolumns.h"
#include "ui/grid/rowstore.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <span>

// The grid's rows as a table model of texts. Appended rows wait in the store and reach
// the views in one insertion when something next reads the grid, or from the event loop
// before the next paint: a view told about each of a million rows one by one would
// spend far longer on the notifications than on the rows.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void appendRow(std::span<const FieldValue> values);
    // Rows packed elsewhere, shown at once.
    void appendRows(RowStore&& rows);
    void commitRows();
    void clear();

    // Every row, waiting ones included. Row and column from 0.
    int storedRowCount() const { return store_.rowCount(); }
    Cell cell(int row, int column) const { return store_.cell(row, column); }
    void readRow(int row, std::span<Cell, kGridColumnCount> cells) const { store_.readRow(row, cells); }
    std::size_t bytesHeld() const { return store_.bytesHeld(); }

    QString headerText(int column) const { return headers_[static_cast<std::size_t>(column)]; }
    void setHeaderText(int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void commitPostedRows();

    RowStore store_;
    int committed_ = 0;
    bool commitPosted_ = false;
    std::array<QString, kGridColumnCount> headers_;
};
