#pragma once

#include <QStyledItemDelegate>

namespace quenzo {

// Draws each cell as usual and then a solid vertical line at its right edge: the table shows
// vertical grid lines only, which QTableView's own grid cannot do.
class GridLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The colour of the lines: the style's grid colour.
    static QColor lineColor(const QStyleOptionViewItem& option);
};

} // namespace quenzo
