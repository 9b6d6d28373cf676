// The "Select view contents" dialog on the offscreen platform: both menu commands that open it,
// its folder browser, and Cancel.
#include <QFileSystemModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include "gui/gui_test_support.h"
#include "gui/select_form_widget.h"
#include "platform/registry/computers.h"

using namespace qorda;
using namespace qorda::testing;

class SelectFormShellTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;

    static SelectFormWidget* dialogOf(QWidget* w) { return qobject_cast<SelectFormWidget*>(w); }

  private slots:
    void initTestCase() {
        QDir(registry_.path()).mkpath("config/qorda");
        QVERIFY(writeTestFile(registry_.file("config/qorda/computers.ini"),
                              "[Computers]\nlab=" + registry_.path().toUtf8() + "\n"));
        QDir(registry_.path()).mkpath("installers/new");
        QVERIFY(writeTestFile(registry_.file("installers/new/setup.exe"), "MZ"));
    }

    void connectOpensTheComputersView() {
        Shell s("[OpenLocal]");
        const qsizetype before = s.main->viewWidgets().size();
        bool shown = false;
        OnNextDialog d([&](QWidget* w) {
            SelectFormWidget* dlg = dialogOf(w);
            if (!dlg) {
                w->close();
                return;
            }
            shown = dlg->windowTitle() == "Select view contents" && dlg->option(2)->isVisible() &&
                    !dlg->option(1)->isVisible() && dlg->combo1()->isVisible() && !dlg->combo2()->isVisible();
            dlg->combo1()->setEditText("lab");
            dlg->openButton()->click();
        });
        s.main->action("Connect")->trigger();
        QVERIFY(d.done());
        QVERIFY(shown);
        QCOMPARE(s.main->viewWidgets().size(), before + 1);
        QCOMPARE(s.activeForm()->computer(), std::string("lab"));
        QVERIFY2(s.activeForm()->caption().rfind("Installed view on lab", 0) == 0,
                 s.activeForm()->caption().c_str());
        QVERIFY(s.activeForm()->grid().Rows() > 1);
    }

    // A computer that cannot be read says why in a message box, once however often it is viewed.
    void anUnreachableComputerSaysWhyOnce() {
        Shell s("[OpenLocal]");
        QStringList told;
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<OnNextDialog> box;
            OnNextDialog d([&](QWidget* w) {
                SelectFormWidget* dlg = dialogOf(w);
                if (!dlg) {
                    w->close();
                    return;
                }
                dlg->combo1()->setEditText("nosuch");
                box = std::make_unique<OnNextDialog>([&](QWidget* m) {
                    if (auto* b = qobject_cast<QMessageBox*>(m)) told << b->text();
                    m->close();
                });
                dlg->openButton()->click();
            });
            s.main->action("Connect")->trigger();
            QVERIFY(d.done());
        }
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("nosuch") && told[0].contains("not listed"), qPrintable(told[0]));
        QCOMPARE(s.activeForm()->computer(), std::string("nosuch"));
    }

    void pathBrowsesThenOpens() {
        Shell s("[OpenLocal]");
        const QString folder = registry_.file("installers/new");
        bool browsed = false, copied = false;
        OnNextDialog d([&](QWidget* w) {
            SelectFormWidget* dlg = dialogOf(w);
            if (!dlg) {
                w->close();
                return;
            }
            dlg->combo2()->showPopup();  // the folder browser, not a list
            if (!dlg->drive1()->isVisible() || !dlg->dir1()->isVisible() || dlg->combo2()->isVisible()) {
                dlg->reject();
                return;
            }
            const int root = dlg->drive1()->findText("/");
            emit dlg->drive1()->activated(root);
            auto* model = qobject_cast<QFileSystemModel*>(dlg->dir1()->model());
            dlg->dir1()->setCurrentIndex(model->index(folder));
            browsed = true;
            dlg->openButton()->click();  // takes the folder only
            copied = dlg->isVisible() && !dlg->dir1()->isVisible() && dlg->combo2()->currentText() == folder;
            dlg->openButton()->click();
        });
        s.main->action("OpenStd4")->trigger();
        QVERIFY(d.done());
        QVERIFY(browsed);
        QVERIFY(copied);
        QCOMPARE(s.activeForm()->kind(), ViewKind::FolderContents);
        QCOMPARE(QString::fromStdString(s.activeForm()->caption()), "Contents view of " + folder);
        QCOMPARE(s.activeForm()->grid().Rows(), 2);  // setup.exe
    }

    void cancelOpensNothing() {
        Shell s("[OpenLocal]");
        const qsizetype before = s.main->viewWidgets().size();
        for (const char* item : {"Connect", "OpenStd4"}) {
            OnNextDialog d([&](QWidget* w) {
                if (SelectFormWidget* dlg = dialogOf(w))
                    dlg->cancelButton()->click();
                else
                    w->close();
            });
            s.main->action(item)->trigger();
            QVERIFY(d.done());
        }
        QCOMPARE(s.main->viewWidgets().size(), before);
    }
};

QTEST_MAIN(SelectFormShellTest)
#include "select_form_test.moc"
