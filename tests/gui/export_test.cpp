// "Open in E&xcel" on the desktop: the workbook goes to the exports folder in the user's
// documents folder (as the desktop's user folders name it), goes to the desktop's application for
// spreadsheets when there is one, and its path is said when there is none. The desktop here is
// this test's own: its MIME type patterns, and an application whose program notes what it was
// given; the machine's own applications are out of sight.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QtTest>

#include "gui/gui_test_support.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

void writeScript(const QString& path, const QByteArray& body) {
    QVERIFY(writeTestFile(path, "#!/bin/sh\n" + body));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class ExportTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;
    QTemporaryDir home_;
    QString documents_, bin_, openedNote_;

  private slots:
    void initTestCase() {
        documents_ = home_.filePath("Papers");
        QDir().mkpath(documents_);
        QFile dirs(registry_.file("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents_.toUtf8() + "\"\n");
        dirs.close();
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents_);
        QDir(registry_.path()).mkpath("data/mime");
        QDir(registry_.path()).mkpath("data/applications");
        QFile globs(registry_.file("data/mime/globs2"));
        QVERIFY(globs.open(QIODevice::WriteOnly));
        globs.write("50:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet:*.xlsx\n");
        globs.close();
        QDir(home_.path()).mkpath("system");
        qputenv("XDG_DATA_DIRS", home_.filePath("system").toUtf8());
        bin_ = home_.filePath("bin");
        QDir().mkpath(bin_);
        openedNote_ = home_.filePath("opened.txt");
        writeScript(bin_ + "/calc", "printf '%s' \"$1\" > '" + openedNote_.toUtf8() + "'\n");
    }

    void withoutASpreadsheetProgramThePathIsSaid() {
        // No application takes spreadsheets yet.
        Shell s;
        QString said;
        OnNextDialog d([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            said = box->text();
            box->accept();
        });
        s.main->action("clip2")->trigger();
        const QString path = documents_ + "/Gridlane exports/Gridlane1.xlsx";
        QCOMPARE(said, "No spreadsheet program opened the table. It is saved as\n" + path);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(!QFile::exists(openedNote_));
    }

    void aSpreadsheetProgramGetsTheWorkbookAndNothingIsSaid() {
        QFile entry(registry_.file("data/applications/calc.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(
            "[Desktop Entry]\nType=Application\nName=Calc\nExec=" + bin_.toUtf8() +
            "/calc %f\nMimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
        entry.close();
        QFile list(registry_.file("config/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(
            "[Default Applications]\n"
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=calc.desktop\n");
        list.close();
        Shell s;
        QString said;
        OnNextDialog d([&](QWidget* w) {
            said = w->findChild<QLabel*>("qt_msgbox_label") ? w->findChild<QLabel*>("qt_msgbox_label")->text()
                                                            : "?";
            w->close();
        });
        s.main->action("clip2")->trigger();
        // The earlier test's workbook stays; this one takes the next name.
        const QString path = documents_ + "/Gridlane exports/Gridlane1 (2).xlsx";
        QTRY_VERIFY(QFile::exists(openedNote_));
        QFile note(openedNote_);
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(note.readAll()), path);
        QTest::qWait(100);
        QCOMPARE(said, QString());
        QVERIFY(!d.done());
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
