#include "gui/frm_file_prop_widget.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qorda {
namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

void setItems(QListWidget* list, const std::vector<std::string>& items, int current) {
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& i : items) list->addItem(qs(i));
    list->setCurrentRow(current);
}

// Sets a line edit's text only when it differs, so the cursor of one being typed in stays.
void setText(QLineEdit* edit, const std::string& text) {
    const QString t = qs(text);
    if (edit->text() != t) edit->setText(t);
}

}  // namespace

frmFilePropWidget::frmFilePropWidget(UiHost& host, Computers& computers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      frmFileProp(host, computers) {
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    auto* label3 = new QLabel(tr("&File:"));
    text1_ = new QLineEdit;
    label3->setBuddy(text1_);
    fileRow->addWidget(label3);
    fileRow->addWidget(text1_, 1);
    top->addLayout(fileRow);

    auto* frame1 = new QGroupBox(tr("Properties:"));
    auto* grid = new QGridLayout(frame1);
    const char* labels[5] = {
        "Date last modified:", "Date last accessed:", "Date created:", "Size:", "Attributes:"};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(tr(labels[i])), i, 0);
        text2_[i] = new QLineEdit;
        text2_[i]->setReadOnly(true);
        grid->addWidget(text2_[i], i, 1);
    }
    label2_ = new QLabel;
    grid->addWidget(label2_, 3, 2);
    auto* boxes = new QGridLayout;
    for (int i = 0; i < kAttributeBoxes; ++i) {
        check1_[i] = new QCheckBox(tr(attributeCaption(i)));
        check1_[i]->setEnabled(false);
        boxes->addWidget(check1_[i], i / 3, i % 3);
    }
    grid->addLayout(boxes, 5, 0, 1, 3);
    top->addWidget(frame1);

    auto* frame2 = new QGroupBox(tr("Launch:"));
    auto* launch = new QGridLayout(frame2);
    auto* label4 = new QLabel(tr("&Shell actions on this file:"));
    auto* label5 = new QLabel(tr("&Associated programs:"));
    list2_ = new QListWidget;
    list1_ = new QListWidget;
    label4->setBuddy(list2_);
    label5->setBuddy(list1_);
    launch->addWidget(label4, 0, 0);
    launch->addWidget(label5, 0, 1);
    launch->addWidget(list2_, 1, 0);
    launch->addWidget(list1_, 1, 1);
    auto* label6 = new QLabel(tr("&Command line:"));
    txtCmd_ = new QLineEdit;
    label6->setBuddy(txtCmd_);
    launch->addWidget(label6, 2, 0, 1, 2);
    launch->addWidget(txtCmd_, 3, 0, 1, 2);
    top->addWidget(frame2);

    auto* buttons = new QHBoxLayout;
    const char* captions[3] = {"Open explorer p&roperties ...", "&Launch", "Open e&xplorer ..."};
    for (int i = 0; i < 3; ++i) {
        command1_[i] = new QPushButton(tr(captions[i]));
        command1_[i]->setAutoDefault(false);
        buttons->addWidget(command1_[i]);
        connect(command1_[i], &QPushButton::clicked, this, [this, i] {
            LaunchCmd(i);
            mirror();
        });
    }
    ok_ = new QPushButton(tr("O&K"));
    ok_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    top->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok_, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(text1_, &QLineEdit::textEdited, this, [this](const QString& t) { setFileText(utf8(t)); });
    connect(txtCmd_, &QLineEdit::textEdited, this, [this](const QString& t) { setCommandLine(utf8(t)); });
    connect(txtCmd_, &QLineEdit::editingFinished, this, [this] {
        txtCmdLostFocus();
        mirror();
    });
    connect(list2_, &QListWidget::currentRowChanged, this, [this](int row) {
        List2Click(row);
        mirror();
    });
    connect(list1_, &QListWidget::currentRowChanged, this, [this](int row) {
        List1Click(row);
        mirror();
    });
    connect(list2_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        List2DblClick(list2_->row(item));
        mirror();
    });
    connect(list1_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        List1DblClick(list1_->row(item));
        mirror();
    });
    // Enter in the two text boxes is theirs, not the default button's.
    text1_->installEventFilter(this);
    txtCmd_->installEventFilter(this);
}

bool frmFilePropWidget::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == text1_) {
                Text1Enter();
                if (visible()) mirror();
                return true;
            }
            if (watched == txtCmd_) {
                txtCmdEnter();
                mirror();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmFilePropWidget::mirror() {
    setWindowTitle(qs(caption()));
    setText(text1_, fileText());
    for (int i = 0; i < 5; ++i) setText(text2_[i], propertyText(i));
    label2_->setText(qs(sizeLabel()));
    for (int i = 0; i < kAttributeBoxes; ++i) check1_[i]->setChecked(attributeChecked(i));
    setItems(list2_, shellActions(), shellActionIndex());
    setItems(list1_, programs(), programIndex());
    setText(txtCmd_, commandLine());
}

void frmFilePropWidget::showModal() {
    mirror();
    if (isVisible()) return;  // Enter in the file box: the dialog shows the new file
    text1_->setFocus();
    exec();
    closedByUser();
}

void frmFilePropWidget::closeDialog() {
    if (isVisible()) accept();
}

}  // namespace qorda
