/*
 * Paints a table cell through the standard delegate, then adds a one-pixel line down its right
 * edge in the grid colour of the current style.
 */
#include "mainwindow/GridLineDelegate.h"

#include <QApplication>
#include <QPainter>

namespace quenzo {

QColor GridLineDelegate::lineColor(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return QColor::fromRgba(static_cast<QRgb>(
        style->styleHint(QStyle::SH_Table_GridLineColor, &option, option.widget)));
}

void GridLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The painter is shared with the cells drawn after this one, so its pen is put back
    // afterwards.
    painter->save();
    painter->setPen(QPen(lineColor(option), 1, Qt::SolidLine));
    const int x = option.rect.right();
    painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
    painter->restore();
}

} // namespace quenzo
