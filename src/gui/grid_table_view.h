// A QTableView that repaints only for changes on screen. Qt's table view repaints its whole
// viewport for any multi-cell dataChanged, so a fill that reports new rows below the visible ones
// at every yield point would repaint the same page hundreds of times. The number column (the
// vertical header) is repainted with its rows. Its headers skip measuring their sections when
// their size is fixed.
#pragma once

#include <QHeaderView>
#include <QTableView>

namespace qorda {

// A header whose size hint across its sections is its fixed size when it has one: the table
// lays a fixed header out at that size whatever the hint says, and the hint would measure the
// text of up to 200 sections each time the table's geometry is updated.
class FixedSizeHeader : public QHeaderView {
  public:
    using QHeaderView::QHeaderView;
    QSize sizeHint() const override;
};

// Its grid lines are filled as one-pixel rectangles where QTableView would stroke them: Qt's
// stroker draws such a line pixel by pixel, which cost the first paint of a view more than
// filling all of its cells' backgrounds.
class GridTableView : public QTableView {
  public:
    explicit GridTableView(QWidget* parent = nullptr);

  protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void paintGridLines(const QRegion& region);
};

}  // namespace qorda
