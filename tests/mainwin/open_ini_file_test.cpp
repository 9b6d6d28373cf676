// A file given to the main window: a custom view file opens as a custom view, any other existing
// file as an INI matrix, and a missing one closes the window it was meant for.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/match_list.h"
#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

// The tests pass a path and a view fresh from newView to OpeniniFile, then check its result, the
// view's kind and the grid. A result of 0 means the view was filled, even if the fill was
// cancelled; 1 means it was closed, and its pointer must not be followed afterwards. Load is
// called just in the missing-file test, so elsewhere the main window holds no default view.
const std::string kPrefixA = std::string(QORDA_TESTDATA) + "/wine/prefix-a";

class OpenIniFile : public ::testing::Test {
  protected:
    // Set before a test makes a view, since a custom view is filled from this registry as it
    // opens.
    void SetUp() override { main.context().computers().setLocalRegistryLocation(kPrefixA); }
    // Compares the pointer without following it, so it can be asked about a view that has been
    // closed.
    bool listed(KSForm* v) const {
        auto views = main.views();
        return std::find(views.begin(), views.end(), v) != views.end();
    }

    test::TempTree tree{"open_ini"};
    ScriptedUiHost ui;
    // Declared after ui, which it is built on, so ui also outlives it.
    PlugView main{ui};
};

TEST_F(OpenIniFile, CustomViewFilesInAnyLetterCase) {
    const std::string qrd =
        "[Main]\nXKey=SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\nColsOrder=01\n"
        "Column0=40,<key>,Key,,\nColumn1=200,DisplayName,Name,,\n";
    for (const std::string name : {"apps.qrd", "APPS.QRD"}) {
        const std::string path = tree.file(name, qrd);
        KSForm* v = main.newView();
        EXPECT_EQ(main.OpeniniFile(v, path), 0) << name;
        EXPECT_EQ(v->kind(), ViewKind::CustomViewFile) << name;
        EXPECT_EQ(main.state().views.nextKind, ViewKind::CustomViewFile) << name;
        EXPECT_EQ(v->customViewFile(), path);
        EXPECT_EQ(v->caption(), "Custom view: " + name + " - Local");
        EXPECT_EQ(v->grid().TextMatrix(0, 2), "Name");
        EXPECT_GT(v->grid().Rows(), 1) << "the custom view was filled from the registry";
        EXPECT_EQ(main.activeView(), v);
    }
}

TEST_F(OpenIniFile, AnyOtherFileIsAMatrix) {
    // The .qrd in the middle of the name does not count; the file ends in .txt and so opens as a
    // matrix.
    const std::string path = tree.file("setup.qrd.txt", "[Setup]\nVersion=1\n[Files]\nExtra=\n");
    KSForm* v = main.newView();
    EXPECT_EQ(main.OpeniniFile(v, path), 0);
    EXPECT_EQ(v->kind(), ViewKind::IniMatrix);
    EXPECT_EQ(v->location(), path);
    EXPECT_EQ(v->caption(), "Table view of " + path);
    EXPECT_EQ(v->fillState(), FillState::Ascending);
    // The header and one row per section. Keys become columns in order of appearance: Version is 1
    // and Extra is 2.
    ASSERT_EQ(v->grid().Rows(), 3);
    EXPECT_EQ(v->grid().TextMatrix(1, 0), "Setup");
    EXPECT_EQ(v->grid().TextMatrix(1, 1), "1");
    // Extra is present in Files but has no value, which the grid shows as a dash.
    EXPECT_EQ(v->grid().TextMatrix(2, 2), "-");
    EXPECT_EQ(main.activeView(), v);

    // A refresh fills the same file again from the start.
    tree.file("setup.qrd.txt", "[Only]\nKey=v\n");
    main.refresh();
    ASSERT_EQ(v->grid().Rows(), 2);
    EXPECT_EQ(v->grid().TextMatrix(1, 0), "Only");
    EXPECT_EQ(v->grid().TextMatrix(0, 1), "Key");
}

TEST_F(OpenIniFile, MissingFileClosesTheWindow) {
    for (const std::string& path :
         {tree.path("absent.ini"), tree.path("absent.qrd"), tree.root(), std::string()}) {
        // The list also holds a folder and an empty path, which count as missing files too.
        KSForm* v = main.newView();
        EXPECT_EQ(main.OpeniniFile(v, path), 1) << path;
        EXPECT_FALSE(listed(v)) << path;
    }
    EXPECT_TRUE(main.views().empty());

    // At start-up the main window tells the user and opens its default view instead.
    main.setStartFile(tree.path("absent.ini"));
    main.Load();
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Could not open " + tree.path("absent.ini")}));
    EXPECT_TRUE(main.iniFileFailed());
    ASSERT_EQ(main.views().size(), 1u);
    EXPECT_EQ(main.activeView()->kind(), ViewKind::Definition);
}

TEST_F(OpenIniFile, CancelDuringTheMatrixKeepsItsRows) {
    std::string text;
    // One key per section, so a complete fill would give 25 rows and the header.
    for (int i = 1; i <= 25; ++i) text += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    const std::string path = tree.file("long.ini", text);
    ui.onYield([&] { main.cancel(); });
    KSForm* v = main.newView();
    EXPECT_EQ(main.OpeniniFile(v, path), 0);
    EXPECT_EQ(v->fillState(), FillState::Ascending);
    // The header and S1 to S9: the cancel comes before row 10, and no blank rows are left for the
    // other sections.
    EXPECT_EQ(v->grid().Rows(), 10);
    EXPECT_FALSE(main.state().menus.cancelVisible);
}

}  // namespace
}  // namespace qorda
