#pragma once

#include <QStyledItemDelegate>

// Paints the selected row in the system's highlight colours while the grid has the
// keyboard focus, and in window text on button face while it has not, so that the
// selection stays visible but shows where the focus is.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
