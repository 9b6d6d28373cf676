// What the view windows show of their tables: every text whole after Fit to table (as the style
// draws it, margins included), the row labels of a transposed table, the first window and every
// later one inside the workspace, a maximised window that still fits its table for when it is
// restored, and cells with NUL characters.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMdiArea>
#include <QStyleOptionHeader>
#include <QtTest>

#include "gui/cell_text.h"
#include "gui/gui_test_support.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

// Qt's own measures of what a cell column and a header section need to show their texts whole.
struct Measures : QTableView {
    using QTableView::sizeHintForColumn;
};
// The header's own measure takes the bold font of a highlighted section, which these headers
// never draw; the style's measure in the font they draw with is the one that counts.
int headerNeeds(const QHeaderView* h, const QString& text) {
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.orientation = h->orientation();
    opt.text = text;
    opt.fontMetrics = QFontMetrics(h->font());
    if (h->isSortIndicatorShown()) opt.sortIndicator = QStyleOptionHeader::SortDown;
    return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
}

// The columns (and the row labels) whose texts do not fit, as "name: width < needed".
QStringList cutColumns(KSFormWidget* w) {
    QApplication::processEvents();  // the table lays itself out again after a change of widths
    auto* t = static_cast<Measures*>(static_cast<QTableView*>(w->table()));
    QHeaderView* h = t->horizontalHeader();
    QHeaderView* v = t->verticalHeader();
    const QAbstractItemModel& m = *w->model();
    QStringList cut;
    for (int c = 0; c < m.columnCount(); ++c) {
        const int needed =
            std::max(t->sizeHintForColumn(c), headerNeeds(h, m.headerData(c, Qt::Horizontal).toString()));
        if (h->sectionSize(c) < needed)
            cut << QString("%1: %2 < %3").arg(headers(*w->model())[c]).arg(h->sectionSize(c)).arg(needed);
    }
    if (v->isVisible()) {
        int needed = 0;
        for (int r = 0; r < m.rowCount(); ++r)
            needed = std::max(needed, headerNeeds(v, m.headerData(r, Qt::Vertical).toString()));
        if (v->width() < needed) cut << QString("row labels: %1 < %2").arg(v->width()).arg(needed);
    }
    return cut;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    writeTestFile(dir.filePath(name), text);
    return dir.filePath(name);
}

KSFormWidget* show(Shell& s, KSForm* v) {
    s.main->plug().show(v);
    s.main->sync();
    return static_cast<ShellKSForm*>(v)->widget();
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;
    QTemporaryDir dir_;

  private slots:
    void fitToTableShowsEveryTextWhole_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("INI matrix with GUID sections") << "ini";
        QTest::newRow("class view") << "classes";
        QTest::newRow("detailed Installed view") << "detailed";
    }
    void fitToTableShowsEveryTextWhole() {
        QFETCH(QString, what);
        Shell s;
        KSFormWidget* w = s.active();
        if (what == "ini") {
            const QString ini = writeFile(dir_, "guids.inf",
                                          "[{76971DBF-3563-4F51-9350-337B5C0F9A21}]\n"
                                          "ProductName=Lumen Office Workstation Edition\nVersion=3.0.5120\n"
                                          "[Short]\nVersion=1\nA=x\n");
            KSForm* v = s.main->plug().newView();
            QCOMPARE(s.main->plug().OpeniniFile(v, ini.toStdString()), 0);
            s.main->sync();
            w = static_cast<ShellKSForm*>(v)->widget();
        } else if (what == "classes") {
            w = show(s, s.main->plug().NewKS("", "2", ""));
        } else {
            s.main->plug().listSwitch(1);
            s.main->sync();
        }
        QVERIFY(w && w->model()->rowCount() > 0);
        s.main->plug().activate(w->form());
        s.main->action("fit")->trigger();  // F6, once
        const QStringList cut = cutColumns(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void transposedRowLabelsAreWhole() {
        Shell s;
        s.main->plug().listSwitch(1);
        s.main->action("mnuTranspose")->trigger();
        KSFormWidget* t = s.active();
        QVERIFY(t->windowTitle().startsWith("Transposed: "));
        QCOMPARE(t->model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QString("DisplayName"));
        const QStringList cut = cutColumns(t).filter("row labels");
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void viewWindowsStayInsideTheWorkspace() {
        Shell s;
        QMdiArea* area = s.main->mdiArea();
        const QRect room = area->contentsRect();
        for (int i = 0; i < 12; ++i) show(s, s.main->plug().NewKS("", "2", ""));  // 100 rows each
        const QList<KSFormWidget*> views = s.main->viewWidgets();
        QCOMPARE(views.size(), 13);
        QSet<int> tops;
        for (KSFormWidget* w : views) {
            const QRect g = w->geometry();
            QVERIFY2(QRect(QPoint(0, 0), room.size()).contains(g), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                                                  .arg(g.x())
                                                                                  .arg(g.y())
                                                                                  .arg(g.width())
                                                                                  .arg(g.height())
                                                                                  .arg(room.width())
                                                                                  .arg(room.height())));
            tops.insert(g.top());
            if (w->form()->grid().Rows() > 50)
                QVERIFY(g.height() >= room.height() * 2 / 3 - 1);  // not shrunk away
        }
        QVERIFY(tops.size() > 1);  // they cascade
        // The view window whose table is taller than the workspace ends at its bottom, border and all.
        QCOMPARE(views.last()->geometry().bottom(), room.height() - 1);
    }

    void maximisedWindowFitsItsTableForWhenItIsRestored() {
        Shell s;
        QVERIFY(s.activate());
        KSFormWidget* w = s.active();
        const QSize fitted = w->size();
        w->resize(fitted + QSize(150, 120));  // the user makes it larger
        QTest::keyClick(s.main.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(w->isMaximized());
        QTest::keyClick(s.main.get(), Qt::Key_F6);
        QVERIFY(w->isMaximized());  // it stays maximised, filling the workspace
        QCOMPARE(w->size(), s.main->mdiArea()->viewport()->size());
        // Fitted all the same: as wide as its columns and two frames.
        const KSForm* f = w->form();
        const Grid& g = f->grid();
        QCOMPARE(f->width(), g.ColPos(g.Cols() - 1) + g.ColWidth(g.Cols() - 1) + 2 * f->frameBorder());
        const int tx = s.host.twipsPerPixelX();
        const QSize refitted(twipsToPixels(f->width(), tx), twipsToPixels(f->height(), tx));
        QVERIFY(refitted.width() < fitted.width() + 150);
        QTest::keyClick(s.main.get(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(!w->isMaximized());
        QTRY_COMPARE(w->size(), refitted);
    }

    void nulCharactersShowAsMarksAndStayInTheText() {
        Shell s;
        QVERIFY(s.activate());
        KSFormWidget* w = s.active();
        const std::string multi("one\0two\0", 8);
        w->form()->grid().setTextMatrix(1, 1, multi);
        const QModelIndex cell = w->model()->index(0, 0);
        QCOMPARE(cell.data().toString(), QString("one") + QChar(kNulMark) + "two" + QChar(kNulMark));
        QVERIFY(!w->grab().isNull());  // drawn by the delegate that dims the marks
        s.main->action("fit")->trigger();
        QCOMPARE(cutColumns(w), QStringList());
        QTest::keyClick(s.main.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.main.get(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text().contains(QString::fromUtf8(multi.data(), 8)));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
