// The file properties dialog: the Qt face of frmFileProp. It mirrors the logic's state after
// every event it forwards; the logic decides everything.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "fileprops/frm_file_prop.h"

namespace qorda {

class frmFilePropWidget : public QDialog, public frmFileProp {
    Q_OBJECT
  public:
    frmFilePropWidget(UiHost& host, Computers& computers, QWidget* parent = nullptr);

    QLineEdit* fileBox() const { return text1_; }
    QLineEdit* propertyBox(int i) const { return text2_.at(i); }
    QLabel* sizeLabelWidget() const { return label2_; }
    QCheckBox* attributeBox(int i) const { return check1_.at(i); }
    QListWidget* shellActionList() const { return list2_; }
    QListWidget* programList() const { return list1_; }
    QLineEdit* commandBox() const { return txtCmd_; }
    // 0 "Open explorer p&roperties ...", 1 "&Launch", 2 "Open e&xplorer ...".
    QPushButton* commandButton(int i) const { return command1_.at(i); }
    QPushButton* okButton() const { return ok_; }

  protected:
    void showModal() override;
    void closeDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void mirror();

    QLineEdit* text1_;
    std::array<QLineEdit*, 5> text2_{};
    QLabel* label2_;
    std::array<QCheckBox*, kAttributeBoxes> check1_{};
    QListWidget *list1_, *list2_;
    QLineEdit* txtCmd_;
    std::array<QPushButton*, 3> command1_{};
    QPushButton* ok_;
};

}  // namespace qorda
