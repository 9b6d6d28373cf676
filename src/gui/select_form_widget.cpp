#include "gui/select_form_widget.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include "gui/units.h"
#include "mainwin/select_form.h"

namespace qorda {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

void DropDownCombo::showPopup() {
    if (onDropDown_) onDropDown_();
    if (!replacesPopup_) QComboBox::showPopup();
}

SelectFormWidget::SelectFormWidget(SelectForm& form, int twipsPerPixel, QWidget* parent)
    : QDialog(parent), form_(form), tpp_(twipsPerPixel) {
    setObjectName(QStringLiteral("SelectForm"));
    setWindowTitle(QString::fromUtf8(SelectForm::kCaption));
    // A fixed border, no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(SelectForm::kWidth, tpp_), twipsToPixels(SelectForm::kHeight, tpp_));

    const char* captions[4] = {"Locally Installed:", "View station:", "on d:\\distrib\\CD_image",
                               "View path location:"};
    for (int i = 0; i < 4; ++i) {
        options_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        options_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i + 1));
        place(options_[i], 120, 500, 1860, 315);
        connect(options_[i], &QRadioButton::clicked, this, [this, i] {
            form_.optionClick(i + 1);
            sync();
        });
    }
    combo1_ = new DropDownCombo(
        this,
        [this] {
            form_.combo1DropDown();
            sync();
        },
        false);
    combo2_ = new DropDownCombo(
        this,
        [this] {
            form_.combo2DropDown();
            sync();
        },
        true);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo2_->setObjectName(QStringLiteral("Combo2"));
    for (QComboBox* c : {static_cast<QComboBox*>(combo1_), static_cast<QComboBox*>(combo2_)}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        place(c, 2040, 480, 3015, 315);
    }
    connect(combo1_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!syncing_) form_.setCombo1Text(t.toStdString());
    });
    connect(combo2_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!syncing_) form_.setCombo2Text(t.toStdString());
    });

    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    place(drive1_, 2040, 480, 3015, 315);
    connect(drive1_, &QComboBox::activated, this, [this](int index) {
        if (syncing_) return;
        form_.driveChange(index);
        sync();
    });
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QString());
    dir1_ = new QTreeView(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c) dir1_->hideColumn(c);
    dir1_->header()->hide();
    place(dir1_, 2040, 780, 3015, 1440);
    connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (syncing_) return;
                if (index.isValid())
                    form_.dirSelect(folders_->filePath(index).toStdString());
                else
                    form_.dirSelect(std::nullopt);
            });
    connect(dir1_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        form_.dirOpen(folders_->filePath(index).toStdString());
        sync();
    });

    open_ = new QPushButton(QStringLiteral("&Open"), this);
    open_->setObjectName(QStringLiteral("Command1"));
    open_->setDefault(true);
    place(open_, 120, 1200, 1215, 375);
    connect(open_, &QPushButton::clicked, this, [this] {
        form_.open();
        if (form_.visible())
            sync();
        else
            accept();
    });
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Command2"));
    place(cancel_, 120, 1680, 1215, 375);
    connect(cancel_, &QPushButton::clicked, this, &SelectFormWidget::reject);
    sync();
}

void SelectFormWidget::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left, tpp_), twipsToPixels(top, tpp_), twipsToPixels(width, tpp_),
                   twipsToPixels(height, tpp_));
}

void SelectFormWidget::reject() {
    form_.cancel();
    QDialog::reject();
}

void SelectFormWidget::sync() {
    syncing_ = true;
    for (int i = 1; i <= 4; ++i) {
        options_[i - 1]->setVisible(form_.optionVisible(i));
        options_[i - 1]->setChecked(form_.option() == i);
    }
    const bool browsing = form_.browserVisible();
    combo1_->setVisible(form_.combo1Visible() && !browsing);
    combo2_->setVisible(form_.combo2Visible() && !browsing);
    if (combo1_->count() != static_cast<int>(form_.combo1List().size())) {
        combo1_->clear();
        for (const auto& name : form_.combo1List()) combo1_->addItem(qs(name));
    }
    combo1_->setEditText(qs(form_.combo1Text()));
    combo2_->setEditText(qs(form_.combo2Text()));
    drive1_->setVisible(browsing);
    dir1_->setVisible(browsing);
    if (browsing) {
        drive1_->clear();
        for (const auto& d : form_.drives())
            drive1_->addItem(d.letter ? qs(d.label + "  [" + d.folder + "]") : qs(d.label));
        drive1_->setCurrentIndex(form_.driveIndex());
        const QModelIndex root = folders_->index(qs(form_.dirPath()));
        dir1_->setRootIndex(root);
        const QModelIndex picked =
            form_.dirSelected() ? folders_->index(qs(*form_.dirSelected())) : QModelIndex();
        dir1_->selectionModel()->setCurrentIndex(picked, QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
}

}  // namespace qorda
