/*
 * Swaps the highlight colours in a selected cell's style option after the base class has filled
 * it; other cells keep the base class's option.
 */
#include "ui/grid/celldelegate.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected))
        return;
    const bool focused = option->widget && option->widget->hasFocus();
    const QPalette system = QGuiApplication::palette();
    const QColor background = system.color(QPalette::Active, focused ? QPalette::Highlight : QPalette::Button);
    const QColor text = system.color(QPalette::Active, focused ? QPalette::HighlightedText : QPalette::WindowText);
    // Both groups get the same pair, so the focus test above decides the colours, not the group
    // that the style picks.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setColor(group, QPalette::Highlight, background);
        option->palette.setColor(group, QPalette::HighlightedText, text);
    }
}
