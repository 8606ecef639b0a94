#pragma once

#include "common/fieldvalue.h"
#include "core/table/cellpicture.h"
#include "core/table/gridcolumns.h"
#include "core/table/rowstore.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <span>
#include <vector>

// The read-only results grid "grid_ensayos": 16 fixed columns over a model of cell
// texts. Rows and columns are numbered from 1. The grid keeps the texts, and beside a
// number shown as asterisks the number itself; every value read back is rebuilt from
// what it keeps.
class GridEnsayos : public QFrame {
    Q_OBJECT
public:
    explicit GridEnsayos(QWidget* parent = nullptr);
    ~GridEnsayos() override;

    void deleteAllItems();
    QString header(int column) const;
    QString header(int column, const QString& text);
    void columnHide(int column);
    void columnShow(int column);
    int columnWidth(int column);
    // Rows laid out and packed elsewhere (by RowStore::append), appended in their order
    // and shown.
    void addRows(RowStore&& rows);
    void goTop();
    // Makes the grid visible, then runs every event waiting in the queue, and every one
    // that those post in turn, before it returns.
    void showAndDispatchEvents();
    void refresh();
    // The selected row, 0 for none.
    int value() const;
    int itemCount() const;
    std::vector<int> columnOrder() const;

    // Every row's cells: each one's text and the value it gives back. They live until
    // the grid changes.
    const RowStore& rows() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
