// Editing from the desktop program's view windows, on a copy of prefix-a: F2 asks for the new
// text and the cell shows what was written; Delete asks and erases.
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui/gui_test_support.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

const std::string kHarborKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";

// Makes the cell of the row whose first column reads name, under header, the current one.
bool selectCell(KSForm* form, const std::string& name, const std::string& header) {
    Grid& g = form->grid();
    int row = -1, col = -1;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 1) == name) row = r;
    for (int c = 0; c < g.Cols(); ++c)
        if (g.TextMatrix(0, c) == header) col = c;
    if (row < 0 || col < 0) return false;
    g.setRow(row);
    g.setCol(col);
    return true;
}

// The value as a fresh reading of the files has it.
std::string stored(const std::string& name) {
    Computers fresh;
    return GetRegValue(fresh, "", 0, kHarborKey, name);
}

}  // namespace

class EditValueTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;

  private slots:
    void f2WritesTheAnswerAndDeleteErases() {
        Shell s;
        QVERIFY(s.activate());
        QVERIFY(selectCell(s.activeForm(), "Harbor Tools", "Version"));
        OnNextDialog answer([](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            QVERIFY(input);
            QCOMPARE(input->textValue(), QString("2.4.1"));  // the value read afresh
            input->setTextValue("2.4.2");
            input->accept();
        });
        QTest::keyClick(s.main.get(), Qt::Key_F2);
        QVERIFY(answer.done());
        const Grid& g = s.activeForm()->grid();
        QCOMPARE(QString::fromStdString(g.TextMatrix(g.Row(), g.Col())), QString("2.4.2"));
        QCOMPARE(QString::fromStdString(stored("DisplayVersion")), QString("2.4.2"));

        QVERIFY(selectCell(s.activeForm(), "Harbor Tools", "Publisher"));
        QString title;
        OnNextDialog erase([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle();
            box->defaultButton()->click();
        });
        QVERIFY(s.activate());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(erase.done());
        QCOMPARE(title, QString("Delete source data"));
        QCOMPARE(QString::fromStdString(stored("Publisher")), QString("?"));  // no such value now
    }
};

QTEST_MAIN(EditValueTest)
#include "edit_value_test.moc"
