// The floor of the desktop program's start-up (bench/startup, bench/compare): a Qt Widgets program
// with a main window holding a 20-row table view, which ends as soon as the table has been painted
// once, as qorda does under QORDA_EXIT_AFTER_FIRST_PAINT: both end when their table's paintEvent
// has returned, so both pay for drawing their cells.
#include <QApplication>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>

namespace {

class ExitAfterPaint : public QTableView {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    QStandardItemModel model(20, 5);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 5; ++c)
            model.setItem(r, c, new QStandardItem(QString("Row %1 column %2").arg(r).arg(c)));
    ExitAfterPaint table;
    table.setModel(&model);
    window.setCentralWidget(&table);
    window.resize(900, 600);
    window.show();
    return app.exec();
}
