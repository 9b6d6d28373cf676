#include "gui/grid_table_view.h"

#include <QHeaderView>
#include <algorithm>

namespace qorda {

QSize FixedSizeHeader::sizeHint() const {
    if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
        return {minimumWidth(), defaultSectionSize()};
    if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
        return {defaultSectionSize(), minimumHeight()};
    return QHeaderView::sizeHint();
}

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
    // As the table's own headers are made.
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        auto* header = new FixedSizeHeader(o, this);
        header->setSectionsClickable(true);
        header->setHighlightSections(true);
        if (o == Qt::Horizontal)
            setHorizontalHeader(header);
        else
            setVerticalHeader(header);
    }
}

void GridTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QList<int>& roles) {
    if (!topLeft.isValid() || !bottomRight.isValid() || !isVisible())
        return QTableView::dataChanged(topLeft, bottomRight, roles);
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = model()->rowCount() - 1;
    if (first < 0 || bottomRight.row() < first || topLeft.row() > last) return;  // nothing of it on screen
    const int top = rowViewportPosition(std::max(topLeft.row(), first));
    const int bottom =
        rowViewportPosition(std::min(bottomRight.row(), last)) + rowHeight(std::min(bottomRight.row(), last));
    viewport()->update(0, top, viewport()->width(), bottom - top);
    // The row numbers are header texts of the same rows.
    QHeaderView* numbers = verticalHeader();
    if (numbers->isVisible()) numbers->viewport()->update(0, top, numbers->viewport()->width(), bottom - top);
}

}  // namespace qorda
