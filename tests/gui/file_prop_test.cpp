// The file properties dialog on screen: opened by F3 on a file cell of a path view on a copy of
// prefix-a, Enter in its file box shows another file, O&K closes it.
#include <QFile>
#include <QListWidget>
#include <QtTest>

#include "gui/frm_file_prop_widget.h"
#include "gui/gui_test_support.h"
#include "platform/registry/computers.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

QStringList items(const QListWidget* list) {
    QStringList r;
    for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
    return r;
}

}  // namespace

class FilePropTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;

  private slots:
    void theDialogShowsAFileAndEnterShowsAnother() {
        QTemporaryDir dir;
        QVERIFY(
            QFile::copy(QORDA_TESTDATA "/wine/prefix-a/drive_c/windows/win.ini", dir.filePath("win.ini")));
        QVERIFY(QFile::copy(QORDA_TESTDATA "/pe/wine64/notepad.exe", dir.filePath("notepad.exe")));
        QtUiHost host;
        Computers computers;
        frmFilePropWidget dialog(host, computers);
        QString firstTitle, firstSize, secondTitle, command;
        QStringList secondActions;
        bool attributeEnabled = true;
        OnNextDialog act([&](QWidget* w) {
            auto* d = qobject_cast<frmFilePropWidget*>(w);
            if (!d) return w->close(), void();
            firstTitle = d->windowTitle();
            firstSize = d->propertyBox(3)->text();
            attributeEnabled = d->attributeBox(3)->isEnabled();
            d->fileBox()->selectAll();
            QTest::keyClicks(d->fileBox(), dir.filePath("win.ini"));
            QTest::keyClick(d->fileBox(), Qt::Key_Return);
            secondTitle = d->windowTitle();
            secondActions = items(d->shellActionList());
            command = d->commandBox()->text();
            QVERIFY(d->isVisible());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        dialog.ShowFile(dir.filePath("notepad.exe").toStdString());
        QVERIFY(act.done());
        QCOMPARE(firstTitle, QString("File properties"));
        QCOMPARE(firstSize, QString::number(QFileInfo(dir.filePath("notepad.exe")).size()));
        QVERIFY(!attributeEnabled);
        QCOMPARE(secondTitle, QString("File properties"));
        QCOMPARE(secondActions, QStringList({"open", "print"}));
        QCOMPARE(command, "\"C:\\windows\\system32\\notepad.exe\" \"" + dir.filePath("win.ini") + "\"");
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.visible());
        QCOMPARE(dialog.fileText(), dir.filePath("win.ini").toStdString());
    }

    void f3OnAFileCellOfAPathViewOpensIt() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QORDA_TESTDATA "/pe/wine64/notepad.exe", dir.filePath("notepad.exe")));
        QVERIFY(QFile::copy(QORDA_TESTDATA "/wine/prefix-a/drive_c/windows/system.ini",
                            dir.filePath("system.ini")));
        Shell s;
        s.main->plug().drop({dir.path().toStdString()});  // a contents view of the folder
        s.main->sync();
        KSFormWidget* w = s.active();
        QVERIFY(w && w->windowTitle().startsWith("Contents view of "));
        const int file = headers(*w->model()).indexOf("File");
        QVERIFY(file >= 0);
        QCOMPARE(w->model()->index(0, file).data().toString(), QString("notepad.exe"));
        QTest::mouseClick(w->table()->viewport(), Qt::LeftButton, {},
                          w->table()->visualRect(w->model()->index(0, file)).center());
        QVERIFY(s.activate());

        QString title, shown, after;
        QStringList actions;
        OnNextDialog act([&](QWidget* m) {
            auto* d = qobject_cast<frmFilePropWidget*>(m);
            if (!d) return m->close(), void();
            title = d->windowTitle();
            shown = d->fileBox()->text();
            d->fileBox()->setFocus();
            d->fileBox()->selectAll();
            QTest::keyClicks(d->fileBox(), dir.filePath("system.ini"));
            QTest::keyClick(d->fileBox(), Qt::Key_Enter);
            actions = items(d->shellActionList());
            after = d->fileBox()->text();
            QTest::keyClick(d->okButton(), Qt::Key_Space);
        });
        QTest::keyClick(s.main.get(), Qt::Key_F3);
        QTRY_VERIFY(act.done());
        QCOMPARE(title, QString("File properties"));
        QCOMPARE(shown, dir.filePath("notepad.exe"));
        QCOMPARE(after, dir.filePath("system.ini"));
        QCOMPARE(actions, QStringList({"open", "print"}));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(FilePropTest)
#include "file_prop_test.moc"
