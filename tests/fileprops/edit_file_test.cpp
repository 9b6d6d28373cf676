// The properties action (F3) of a path view opens the file properties dialog for the row's file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

using Texts = std::vector<std::string>;

class RecordingDialog : public frmFileProp {
  public:
    RecordingDialog(UiHost& ui, Computers& computers, Texts& shown)
        : frmFileProp(ui, computers), shown_(shown) {}

  protected:
    void showModal() override { shown_.push_back(caption() + ": " + fileText()); }

  private:
    Texts& shown_;
};

class RecordingView : public KSForm {
  public:
    using KSForm::KSForm;
    Texts dialogs;
    std::unique_ptr<frmFileProp> makeFileProp() override {
        return std::make_unique<RecordingDialog>(ui(), computers(), dialogs);
    }
};

class EditFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.computers().setLocalRegistryLocation(test::testdata("wine/prefix-a"));
        tree_.copy(test::testdata("pe/wine64/notepad.exe"), "notepad.exe");
        tree_.copy(test::testdata("pe/wine64/winver.exe"), "Tools/winver.exe");
        settings_.nextKind = ViewKind::FolderContents;
        view_ = std::make_unique<RecordingView>(ui_, settings_, context_);
        view_->SetType("", tree_.root(), "");
        view_->Load();
        view_->Resize();
    }
    int column(const std::string& header) const {
        for (int c = 0; c < view_->grid().Cols(); ++c)
            if (view_->grid().TextMatrix(0, c) == header) return c;
        return -1;
    }
    void select(int row, int col) {
        view_->grid().setRow(row);
        view_->grid().setCol(col);
    }

    test::TempTree tree_{"editfile"};
    ScriptedUiHost ui_;
    ViewSettings settings_;
    AppContext context_;
    std::unique_ptr<RecordingView> view_;
};

TEST_F(EditFileTest, PropertiesOfAFileCellShowTheRowsFile) {
    ASSERT_EQ(view_->grid().Rows(), 3);
    const int file = column("File"), rel = column("Relative path");
    ASSERT_GE(file, 1);
    ASSERT_GE(rel, 1);
    ASSERT_EQ(view_->grid().TextMatrix(1, file), "notepad.exe");
    select(1, file);
    view_->EditFile(1);
    select(2, rel);  // "/Tools/": a native path that is no file here, so the row's file
    view_->EditFile(1);
    EXPECT_EQ(view_->dialogs, (Texts{"File properties: " + tree_.root() + "/notepad.exe",
                                     "File properties: " + tree_.root() + "/Tools/winver.exe"}));
    view_->EditFile(2);  // editing a value is no business of a path view
    EXPECT_EQ(view_->dialogs.size(), 2u);
    EXPECT_TRUE(ui_.messages().empty());

    // A cell whose text is a path of its own names that file or folder.
    view_->grid().setTextMatrix(1, file, tree_.root() + "/Tools\\");
    select(1, file);
    view_->EditFile(1);
    view_->grid().setTextMatrix(1, file, "~/");
    view_->EditFile(1);
    EXPECT_EQ(view_->dialogs.size(), 4u);
    EXPECT_EQ(view_->dialogs[2], "Folder properties: " + tree_.root() + "/Tools");
    EXPECT_EQ(view_->dialogs[3].substr(0, 19), "Folder properties: ");
}

TEST_F(EditFileTest, AFileGoneSinceTheFillIsNotFoundAndOtherCellsDoNothing) {
    const int file = column("File");
    std::filesystem::remove(tree_.path("notepad.exe"));
    select(1, file);
    view_->EditFile(1);
    EXPECT_EQ(ui_.messages(), (Texts{"File: " + tree_.root() + "/notepad.exe\ncould not be found"}));
    select(1, 0);  // the row-number column
    view_->EditFile(1);
    RecordingView turned(ui_, settings_, context_);
    ASSERT_TRUE(turned.transpose(*view_));
    ASSERT_TRUE(turned.caption().starts_with("Transpose"));
    turned.grid().setRow(1);
    turned.grid().setCol(1);
    turned.EditFile(1);
    EXPECT_TRUE(turned.dialogs.empty());

    EXPECT_TRUE(view_->dialogs.empty());
    EXPECT_EQ(ui_.messages().size(), 1u);
}

}  // namespace
}  // namespace qorda
