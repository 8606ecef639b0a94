#pragma once

#include "fieldvalue.h"
#include "gridcolumns.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class QTableView;
class AutomationConnector;

// Arguments of toExcel; each one left empty (or out of range) takes its default.
struct ToExcelArguments {
    std::optional<QString> title;
    std::optional<int> firstRow;
    std::optional<int> lastRow;
    std::optional<int> firstColumn;  // display positions, not column numbers
    std::optional<int> lastColumn;
};

// The read-only results grid "grid_ensayos": 16 fixed columns over a model of cell
// texts. Rows and columns are numbered from 1. The grid keeps only the texts; every
// value read back is rebuilt from its text.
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
    void goTop();
    // Makes the grid visible, then dispatches every event waiting in the queue.
    void show();
    void refresh();
    void refreshData();
    int value() const;
    void value(int row);
    int itemCount() const;
    std::optional<FieldValue> cell(int row, int column) const;
    std::vector<int> columnOrder() const;

    // Copies the grid into a new spreadsheet (defined with the export).
    void toExcel(const ToExcelArguments& arguments = {});
    void setAutomation(std::shared_ptr<AutomationConnector> automation) { automation_ = std::move(automation); }

    QTableView* view() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::shared_ptr<AutomationConnector> automation_;
};
