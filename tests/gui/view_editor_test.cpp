// The view editor's window: Ctrl+E opens it with the active view's base, columns and orders; cells
// are edited in place; Up, Down and Erase move columns; O&K refills the view, Cancel leaves it; the
// folder frame's Launch Explorer asks the file manager for the folder the view's path maps to.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "gui/gui_test_support.h"
#include "gui/vw_custom_widget.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

// The desktop's host, with the file manager's calls recorded instead of sent.
class RecordingHost : public QtUiHost {
  public:
    FileManagerAnswer fileManager(FileManagerMethod method, const std::vector<std::string>& uris) override {
        calls.emplace_back(method, uris);
        return {true, {}};
    }
    std::vector<std::pair<FileManagerMethod, std::vector<std::string>>> calls;
};

QPushButton* button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

QString cell(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
}

}  // namespace

class ViewEditorTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;

  private slots:
    void initTestCase() { QDir(registry_.path()).mkpath("drive_c/windows"); }

    void editsInPlaceMovesAndOk() {
        Shell s;
        QVERIFY(s.activate());
        const QString caption = s.active()->windowTitle();
        const QStringList before = headers(*s.active()->model());
        QVERIFY(before.contains("Publisher"));
        QString title, base, standard;
        QStringList afterEdit;
        OnNextDialog d([&](QWidget* w) {
            auto* e = qobject_cast<VwCustomWidget*>(w);
            QVERIFY(e);
            title = e->windowTitle();
            base = e->findChild<QComboBox*>("baseKey")->currentText();
            QTableView* t = e->table();
            // Row 4 (column 3) holds Publisher: rename its header in place.
            int publisher = -1;
            for (int r = 0; r < t->model()->rowCount(); ++r)
                if (cell(t, r, 1) == "Publisher") publisher = r;
            QVERIFY(publisher > 0);
            t->setFocus();
            t->setCurrentIndex(t->model()->index(publisher, 2));
            QTest::keyClick(t, Qt::Key_M);
            QVERIFY(e->cellEditor() && e->cellEditor()->isVisible());
            auto* line = qobject_cast<QLineEdit*>(e->cellEditor());
            QVERIFY(line);
            QCOMPARE(line->text(), QString("m"));  // the key typed replaces the text
            QTest::keyClicks(line, "aker");
            QTest::keyClick(line, Qt::Key_Return);
            QCOMPARE(cell(t, publisher, 2), QString("maker"));
            // Up moves it one place, the orders follow.
            t->setCurrentIndex(t->model()->index(publisher, 2));
            button(e, "&Up")->click();
            QCOMPARE(cell(t, publisher - 1, 2), QString("maker"));
            standard = e->findChild<QLineEdit*>("standardOrder")->text();
            for (int r = 0; r < t->model()->rowCount() && !cell(t, r, 1).isEmpty(); ++r)
                afterEdit << cell(t, r, 2);
            button(e, "O&K")->click();
        });
        QTest::keyClick(s.main.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(d.done());
        QCOMPARE(title, caption);
        QVERIFY(base.contains("Uninstall"));
        const QStringList after = headers(*s.active()->model());
        QVERIFY(after.contains("maker"));
        QVERIFY(!after.contains("Publisher"));
        // "Same column order": the view shows its columns where they were.
        QCOMPARE(after.indexOf("maker"), before.indexOf("Publisher"));
    }

    void cancelLeavesTheView() {
        Shell s;
        QVERIFY(s.activate());
        const QStringList before = headers(*s.active()->model());
        OnNextDialog d([&](QWidget* w) {
            auto* e = qobject_cast<VwCustomWidget*>(w);
            QVERIFY(e);
            QTableView* t = e->table();
            t->setFocus();
            t->setCurrentIndex(t->model()->index(2, 2));
            button(e, "&Erase")->click();
            // Escape during an edit ends only the edit; the next one closes the dialog.
            t->setCurrentIndex(t->model()->index(1, 2));
            QTest::keyClick(t, Qt::Key_F2);
            QVERIFY(e->cellEditor() && e->cellEditor()->isVisible());
            QTest::keyClick(e->cellEditor(), Qt::Key_Escape);
            QVERIFY(e->isVisible());
            QTest::keyClick(t, Qt::Key_Escape);
        });
        QTest::keyClick(s.main.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(d.done());
        QCOMPARE(headers(*s.active()->model()), before);
    }

    void folderViewsLaunchExplorerOnTheMappedFolder() {
        const QString qrd = registry_.file("ini-files.qrd");
        QVERIFY(writeTestFile(qrd,
                              "[Main]\nXKey=C:\\windows\\*.ini(1)\nColsOrder=01\nColsOrderD=01\n"
                              "Column0=2000,<relfile>,File,,\nColumn1=1200,Filesize,Size,,\n"));
        RecordingHost host;
        PlugViewWidget main(host);
        main.start(qrd.toStdString());
        QVERIFY(main.activeViewWidget());
        QString mask, levels;
        bool keyFrameShown = true;
        OnNextDialog d([&](QWidget* w) {
            auto* e = qobject_cast<VwCustomWidget*>(w);
            QVERIFY(e);
            keyFrameShown = e->findChild<QComboBox*>("baseKey")->isVisible();
            mask = e->findChild<QLineEdit*>("fileMask")->text();
            levels = e->findChild<QLineEdit*>("levels")->text();
            button(e, "&Launch Explorer")->click();
            button(e, "Cancel")->click();
        });
        main.plug().editCurrentView();
        QVERIFY(d.done());
        QVERIFY(!keyFrameShown);
        QCOMPARE(mask, QString("*.ini"));
        QCOMPARE(levels, QString("1"));
        QCOMPARE(host.calls.size(), size_t(1));
        QCOMPARE(host.calls[0].first, FileManagerMethod::ShowFolders);
        QCOMPARE(QString::fromStdString(host.calls[0].second.at(0)),
                 QString::fromStdString(fileUri(registry_.path().toStdString() + "/drive_c/windows/")));
        main.close();
    }
};

QTEST_MAIN(ViewEditorTest)
#include "view_editor_test.moc"
