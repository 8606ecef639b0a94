#pragma once

#include "common/fieldvalue.h"
#include "ui/grid/cellpicture.h"
#include "ui/grid/gridcolumns.h"
#include "ui/grid/rowstore.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QTableView;

// Arguments of toExcel; each one left empty (or out of range) takes its default.
struct ToExcelArguments {
    std::optional<QString> title;
    std::optional<int> firstRow;
    std::optional<int> lastRow;
    std::optional<int> firstColumn;  // display positions, not column numbers
    std::optional<int> lastColumn;
};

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
    int columnWidth(int column, int width);
    // Exactly 16 values, else a ProgramError ends the program.
    void addItem(std::span<const FieldValue> values);
    // Rows laid out and packed elsewhere (by RowStore::append), as addItem would have
    // made them, appended in their order and shown.
    void addRows(RowStore&& rows);
    void goTop();
    // Makes the grid visible, then runs every event waiting in the queue, and every one
    // that those post in turn, before it returns.
    void showAndDispatchEvents();
    void refresh();
    int value() const;
    void value(int row);
    int itemCount() const;
    std::optional<FieldValue> cell(int row, int column) const;
    std::vector<int> columnOrder() const;

    // The cells of one row, by column number from 1 at index 0: what cell() gives,
    // without building a FieldValue for each. The texts live until the grid changes.
    void readRow(int row, std::span<Cell, kGridColumnCount> cells) const;

    // Copies the grid into a new spreadsheet through the exporter the program gave it;
    // without one it does nothing.
    using Exporter = std::function<void(GridEnsayos& grid, const ToExcelArguments& arguments)>;
    void setExporter(Exporter exporter) { exporter_ = std::move(exporter); }
    void toExcel(const ToExcelArguments& arguments = {});

    QTableView* view() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    Exporter exporter_;
};
