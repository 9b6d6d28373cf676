// The grid's lines are filled rather than stroked: every case must come out pixel for pixel as
// Qt's own table view draws them.
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "gui/grid_table_view.h"

using namespace qorda;

namespace {

struct Case {
    const char* name;
    bool rightToLeft = false;
    bool headersHidden = false;
    bool hideSome = false;
    bool scrolled = false;
    bool fewCells = false;  // the cells end before the viewport does
    QRect region{};         // empty: the whole window
    bool noGrid = false;
};

void setUp(QTableView& view, QStandardItemModel& model, const Case& c) {
    view.setModel(&model);
    view.setLayoutDirection(c.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    view.resize(420, 260);
    for (int col = 0; col < model.columnCount(); ++col) view.setColumnWidth(col, 40 + 13 * (col % 4));
    for (int row = 0; row < model.rowCount(); ++row) view.setRowHeight(row, 18 + row % 3);
    if (c.headersHidden) {
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
    }
    if (c.hideSome) {
        view.setRowHidden(2, true);
        view.setColumnHidden(1, true);
        view.setRowHidden(model.rowCount() - 1, true);
    }
    if (c.noGrid) view.setShowGrid(false);
    view.show();
    if (c.scrolled) {
        view.verticalScrollBar()->setValue(3);
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    }
}

QImage drawn(QTableView& view, const QRect& region) {
    QCoreApplication::processEvents();
    // At the screen's pixel ratio, as the window is drawn on it.
    const qreal ratio = view.devicePixelRatioF();
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    if (region.isEmpty())
        view.render(&image);
    else
        view.render(&image, region.topLeft(), QRegion(region));
    return image;
}

}  // namespace

class GridLinesTest : public QObject {
    Q_OBJECT

  private slots:
    void linesAreWhereTheTableViewDrawsThem() {
        const Case cases[] = {
            {.name = "plain"},
            {.name = "right to left", .rightToLeft = true},
            {.name = "headers hidden", .headersHidden = true},
            {.name = "hidden rows and columns, the last row among them", .hideSome = true},
            {.name = "scrolled", .scrolled = true},
            {.name = "scrolled, right to left, hidden",
             .rightToLeft = true,
             .hideSome = true,
             .scrolled = true},
            {.name = "few cells", .fewCells = true},
            {.name = "few cells, right to left, headers hidden",
             .rightToLeft = true,
             .headersHidden = true,
             .fewCells = true},
            {.name = "part of the window repainted", .region = QRect(37, 41, 150, 77)},
            {.name = "no grid", .noGrid = true},
        };
        for (const Case& c : cases) {
            const int rows = c.fewCells ? 4 : 40, cols = c.fewCells ? 3 : 14;
            QStandardItemModel model(rows, cols);
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < cols; ++col)
                    model.setItem(r, col, new QStandardItem(QString::number(r * col)));
            QTableView stock;
            GridTableView filled;
            setUp(stock, model, c);
            setUp(filled, model, c);
            QVERIFY2(drawn(filled, c.region) == drawn(stock, c.region), c.name);
        }
    }
};

QTEST_MAIN(GridLinesTest)
#include "grid_lines_test.moc"
