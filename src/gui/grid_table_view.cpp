#include "gui/grid_table_view.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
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
    // The table keeps showing its grid, and so sizes its cells for it; only its own strokes go.
    setGridStyle(Qt::NoPen);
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

void GridTableView::paintEvent(QPaintEvent* e) {
    QTableView::paintEvent(e);
    if (showGrid()) paintGridLines(e->region());
}

// The lines QTableView draws for each part of the region: below each row and at the end of each
// column it shows, over the part the cells reach.
void GridTableView::paintGridLines(const QRegion& region) {
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* cols = horizontalHeader();
    if (!model() || !itemDelegate() || rows->count() == 0 || cols->count() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this));
    const bool rightToLeft = isRightToLeft();
    const int cellsRight = cols->length() - cols->offset() - (rightToLeft ? 0 : 1);
    const int cellsBottom = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), cellsBottom));
        if (rightToLeft)
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - cellsRight));
        else
            dirty.setRight(std::min(dirty.right(), cellsRight));
        int left = cols->visualIndexAt(dirty.left());
        int right = cols->visualIndexAt(dirty.right());
        if (rightToLeft) std::swap(left, right);
        if (left == -1) left = 0;
        if (right == -1) right = cols->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom) continue;
        while (bottom > top && rows->isSectionHidden(rows->logicalIndex(bottom))) --bottom;
        for (int v = top; v <= bottom; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row)) continue;
            painter.fillRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1,
                             color);
        }
        for (int h = left; h <= right; ++h) {
            const int col = cols->logicalIndex(h);
            if (cols->isSectionHidden(col)) continue;
            int x = columnViewportPosition(col);
            if (!rightToLeft) x += columnWidth(col) - 1;
            painter.fillRect(x, dirty.top(), 1, dirty.height(), color);
        }
    }
}

}  // namespace qorda
