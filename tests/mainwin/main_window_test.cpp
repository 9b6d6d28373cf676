// The main window's logic on a copy of Wine's prefix-a as the local computer: views made for
// other parts, the stored placement, the switches, Cancel, dropped items and opening files.
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/match_list.h"
#include "mainwin/plug_view.h"
#include "model/std_view.h"
#include "platform/registry/computers.h"
#include "platform/registry/own_settings.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"
#include "platform/scripted_ui_host.h"
#include "platform/text/text_helpers.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
// The tests drive PlugView through its public calls and read back its state, its views' grids and
// the files it leaves on disk. The fixture points two environment variables into a temporary tree
// before a test makes a PlugView, and a scripted host stands in for the user. Load opens the first
// view and fetches the stored placement; Close stores it again. Where a test checks what was
// stored, it ends one PlugView before making the next, so what the second one reads must have come
// from disk.
const std::string kTestData = QORDA_TESTDATA;
const std::string kPrefixA = kTestData + "/wine/prefix-a";
// Gives one row per key under CLSID, more than 500 in prefix-a, so a fill cancelled at row 10
// leaves an unmistakable blank remainder.
const std::string kClassesView =
    "[Main]\nXKey=HKLM\\Software\\Classes\\CLSID\nColsOrder=01\nColsOrderD=01\n"
    "Column0=200,<key>,Key,,\nColumn1=200,@,Name,,\n";

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copies, because some tests write to this registry or compare user.reg byte for byte
        // afterwards.
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(kPrefixA + "/" + f, std::string("prefix/") + f);
        registry.emplace("QORDA_REGISTRY", tree.path("prefix"));
    }
    // The zero is added as a char, since appending the literal "\0" would add nothing. {"1200",
    // "900"} gives 4 + 1 + 3 + 1 = 9 characters; a caller that needs the multi-string's closing
    // zero adds it itself.
    static std::string nulJoined(std::initializer_list<const char*> parts) {
        std::string s;
        for (const char* p : parts) s += std::string(p) + '\0';
        return s;
    }

    // Declared first because dataHome's initialiser calls tree.path. Members are destroyed in
    // reverse order, so both environment variables are put back before the tree goes.
    test::TempTree tree{"mainwin"};
    testing::ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("data")};  // the own settings, fresh
    ScriptedUiHost ui;
    // The local computer of every main window a test makes.
    std::optional<testing::ScopedEnv> registry;
};

TEST_F(MainWindow, PropertiesOfAnIdentifierShowItsViewOnTheSameComputer) {
    PlugView pm(ui);
    pm.setPersistPlacement(false);
    pm.Load();
    // After the head, each part between bars is a column: width, source, heading. The key name
    // lands in grid column 1 and the name in column 2, which the search and the selection below
    // count on.
    KSForm* v = pm.NewKS("", "HKLM\\Software\\Classes\\CLSID,01,01,Classes,|200,<key>,Key|200,@,Name", "");
    pm.show(v);
    const std::string clsid = "{000C1090-0000-0000-C000-000000000046}";
    Grid& g = v->grid();
    // Row 0 is the header. If the identifier is not found, row ends at Rows() and the assertion
    // stops the test before the row is used.
    int row = 1;
    while (row < g.Rows() && g.TextMatrix(row, 1) != clsid) ++row;
    ASSERT_LT(row, g.Rows());
    // Puts an identifier into the name cell, so the test does not depend on the name the registry
    // gives this class.
    g.setTextMatrix(row, 2, clsid);
    g.setRow(row);
    g.setCol(2);
    // Both ends of the selection sit on the same cell, so exactly one cell is selected when
    // EditFile runs.
    g.setRowSel(row);
    g.setColSel(2);
    v->EditFile(1);
    KSForm* shown = pm.activeView();
    ASSERT_NE(shown, v);
    EXPECT_EQ(shown->definition(), StdView(4));  // classes with the same in-process server
    EXPECT_EQ(shown->dataVariable(), clsid);
    EXPECT_GT(shown->grid().Rows(), 1);
}

TEST_F(MainWindow, MenusFollowTheActiveView) {
    PlugView pm(ui);
    pm.Load();  // the Installed view, activated
    // A reference into the live state, so each expectation below sees the menus as the latest call
    // left them.
    const MenuStates& m = pm.state().menus;
    EXPECT_TRUE(m.saveViewEnabled);
    EXPECT_TRUE(m.editValueEnabled);
    EXPECT_TRUE(m.setMatchEnabled);
    EXPECT_FALSE(m.cancelVisible);
    EXPECT_EQ(m.windowSizeCaption, "Maximiz&e");
    pm.sizeSwitch();
    // The caption names what the next switch would do, not the present state.
    EXPECT_EQ(m.windowSizeCaption, "R&estore");
    pm.transposeActive();
    // Transposing turns off value editing but leaves the view a Definition, so the menu cannot be
    // worked out from the kind alone.
    EXPECT_FALSE(m.editValueEnabled);
    EXPECT_EQ(pm.state().views.nextKind, ViewKind::Definition);
    pm.openRegisteredControls();
    EXPECT_FALSE(m.saveViewEnabled);
    EXPECT_EQ(pm.state().views.nextKind, ViewKind::RegisteredControls);
    while (pm.activeView()) pm.closeActive();
    // The loop has closed every view, so the entries that need an active one must be off.
    EXPECT_FALSE(m.saveViewEnabled);
    EXPECT_FALSE(m.setMatchEnabled);
    EXPECT_FALSE(m.editValueEnabled);
}

TEST_F(MainWindow, NewKSTakesCatalogueNumbers) {
    PlugView pm(ui);
    // In these cases a definition that starts with a number picks a catalogue view without the
    // match column, and other text, even empty, is kept as it stands with the column shown. So "7"
    // becomes StdView(7), while "abc" stays "abc".
    struct {
        const char* computer;
        std::string definition;
        const char* dataVar;
        std::string cgp;
        bool chkMatch;
    } cases[] = {
        {"", "1", "", StdView(1), false},
        {"lab", "7", "{X}", StdView(7), false},
        {"", "99", "", StdView(99), false},
        {"", " 3", "", StdView(3), false},  // the leading number of the text
        {"", "abc", "", "abc", true},
        {"", "", "", "", true},
        {"", "50", "", "", false},  // no such view: the definition stays empty, the window loads the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // Set to another kind before each call; otherwise the later check for Definition could
        // pass without NewKS having set it.
        pm.setNextViewKind(ViewKind::IniMatrix);
        KSForm* v = pm.NewKS(c.computer, c.definition, c.dataVar);
        EXPECT_EQ(v->definition(), c.cgp);
        EXPECT_EQ(v->showsMatchColumn(), c.chkMatch);
        EXPECT_EQ(v->computer(), c.computer);
        EXPECT_EQ(v->dataVariable(), c.dataVar);
        EXPECT_EQ(pm.state().views.nextKind, ViewKind::Definition);
        EXPECT_FALSE(v->loaded());  // the caller shows it
    }
}

TEST_F(MainWindow, PlacementIsWrittenAsMultiStringAndReadBack) {
    const std::string userReg = test::readFile(tree.path("prefix/user.reg"));
    {
        PlugView pm(ui);
        pm.Load();
        EXPECT_FALSE(pm.placementRead());  // first start: the design placement
        EXPECT_EQ(pm.placement().width, kDesignWidth);
        // The order is left, top, width, height, maximized; the first four are stored as text in
        // that same order.
        pm.setPlacement({1200, 900, 13380, 9315, false});
        pm.Close();
        EXPECT_TRUE(pm.views().empty());
    }
    // Four decimal texts, each with its zero, and a final zero: a multi-string in Wine's file.
    EXPECT_EQ(storedPlacement(), nulJoined({"1200", "900", "13380", "9315"}));
    // It goes into the program's own settings file, never into the registry being viewed.
    const std::string own = test::readFile(ownSettingsFile());
    EXPECT_EQ(ownSettingsFile(), tree.path("data/qorda/settings.reg"));
    EXPECT_NE(own.find("[Software\\\\Pellam\\\\Qorda]"), std::string::npos);
    // In the file a zero is written as a backslash and the digit 0, so 1200 and 900 appear as
    // 1200\0900\0. The 7 is the registry type of a multi-string.
    EXPECT_NE(own.find("\"Window\"=str(7):\"1200\\0900\\0"), std::string::npos);
    EXPECT_EQ(test::readFile(tree.path("prefix/user.reg")), userReg);
    {
        PlugView pm(ui);
        pm.Load();
        EXPECT_TRUE(pm.placementRead());
        // Compared as vectors so that a failure prints all four numbers together.
        EXPECT_EQ(std::vector<int>(
                      {pm.placement().left, pm.placement().top, pm.placement().width, pm.placement().height}),
                  std::vector<int>({1200, 900, 13380, 9315}));
        EXPECT_FALSE(pm.placement().maximized);
        PlugView::Placement maximized = pm.placement();
        maximized.maximized = true;
        pm.setPlacement(maximized);
        pm.Close();
    }
    // Val reads the number at the start of the text, which is the left edge. Its sign carries the
    // maximised state; there is no fifth text for it.
    EXPECT_LT(Val(storedPlacement()), 0);  // maximised: a negative left edge
    PlugView pm(ui);
    pm.Load();
    EXPECT_TRUE(pm.placement().maximized);
}

TEST_F(MainWindow, StoredPlacementsOfEveryShape) {
    // The cases pin down how Load reads the texts: one that is no number counts as 0, a width
    // below 3000 is raised to 3000 and a height below 2000 to 2000. A negative left edge means
    // maximised, with left and top reported as 0. So "-60", "-60", "100", "x" gives 0, 0, 3000,
    // 2000, maximised.
    struct {
        std::string data;  // "" = no value
        int left, top, width, height;
        bool maximized;
    } cases[] = {
        {nulJoined({"1200", "900", "1000", "500"}) + '\0', 1200, 900, 3000, 2000, false},
        {nulJoined({"40000", "100", "5000", "4000"}) + '\0', 0, 100, 5000, 4000, false},  // beyond 16 bits
        // Maximised: the size it is restored to is the stored one.
        {nulJoined({"-60", "-60", "13500", "9400"}) + '\0', 0, 0, 13500, 9400, true},
        {nulJoined({"-60", "-60", "100", "x"}) + '\0', 0, 0, 3000, 2000, true},
        {nulJoined({"32767.4", "7", "3000", "2000"}) + '\0', 32767, 7, 3000, 2000, false},
        {nulJoined({"garbage", "x", "y", "z"}) + '\0', 0, 0, 3000, 2000, false},
        {nulJoined({"1", "2"}) + '\0', 0, 0, kDesignWidth, kDesignHeight, false},  // not over 5 characters
        {"", 0, 0, kDesignWidth, kDesignHeight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(oneLine(c.data));
        // Must come before Load, which reads the value. No case calls Close, so the value under
        // test is not written over.
        storePlacement(c.data);
        PlugView pm(ui);
        pm.Load();
        EXPECT_EQ(std::vector<int>(
                      {pm.placement().left, pm.placement().top, pm.placement().width, pm.placement().height}),
                  std::vector<int>({c.left, c.top, c.width, c.height}));
        EXPECT_EQ(pm.placement().maximized, c.maximized);
    }
}

TEST_F(MainWindow, APlacementLeftInTheViewedRegistryIsReadButNeverWritten) {
    Computers computers;
    SetRegValue(computers, 0, kSettingKey, kSettingValue, nulJoined({"700", "600", "5000", "4000"}) + '\0',
                7);
    // Taken after the value above was planted, so the later comparison shows that Close neither
    // changed nor removed it.
    const std::string userReg = test::readFile(tree.path("prefix/user.reg"));
    {
        PlugView pm(ui);
        pm.Load();  // the own settings hold none yet
        const PlugView::Placement& p = pm.placement();
        EXPECT_EQ(std::vector<int>({p.left, p.top, p.width, p.height}),
                  std::vector<int>({700, 600, 5000, 4000}));
        // Moves the left edge from 700 to 800, which lets the last check tell the own settings
        // from the viewed registry.
        pm.setPlacement({800, 600, 5000, 4000, false});
        pm.Close();
    }
    EXPECT_EQ(test::readFile(tree.path("prefix/user.reg")), userReg);
    PlugView pm(ui);
    pm.Load();  // the own settings come first
    EXPECT_EQ(pm.placement().left, 800);
}

TEST_F(MainWindow, PlacementIsLeftAloneWithoutALoadOrWhenNotPersisted) {
    const std::string stored = nulJoined({"100", "200", "5000", "4000"}) + '\0';
    storePlacement(stored);
    {
        PlugView pm(ui);
        pm.Close();  // never loaded: nothing of its own to store
    }
    {
        PlugView pm(ui);
        pm.setPersistPlacement(false);
        pm.Load();
        EXPECT_FALSE(pm.placementRead());
        EXPECT_EQ(pm.placement().left, 0);
        PlugView::Placement moved = pm.placement();
        // A left edge unlike the stored 100, so a store by Close would show up in the final
        // comparison.
        moved.left = 9;
        pm.setPlacement(moved);
        pm.Close();
    }
    // storedPlacement gives the data without the closing zero, so that one character is taken off
    // the expected text.
    EXPECT_EQ(storedPlacement(), stored.substr(0, stored.size() - 1));
}

TEST_F(MainWindow, ListSwitchRefillsOnlyTheActiveView) {
    PlugView pm(ui);
    pm.Load();
    KSForm* first = pm.activeView();
    pm.openLocallyInstalled();
    KSForm* second = pm.activeView();
    ASSERT_NE(first, second);
    ASSERT_EQ(first->grid().Cols(), 6);
    // Changes the list setting for the whole window, but just the active view is filled again: 6
    // columns become 14.
    pm.listSwitch(1);
    EXPECT_EQ(second->grid().Cols(), 14);
    EXPECT_EQ(first->grid().Cols(), 6);  // until it is refreshed
    EXPECT_TRUE(pm.state().menus.detailedChecked);
    EXPECT_FALSE(pm.state().menus.standardChecked);
    // refresh works on the active view, so the first one has to be activated before it can catch
    // up.
    pm.activate(first);
    pm.refresh();
    EXPECT_EQ(first->grid().Cols(), 14);
}

TEST_F(MainWindow, MatchSwitchRefillsOnlyALocalView) {
    PlugView pm(ui);
    pm.Load();
    KSForm* local = pm.activeView();
    ASSERT_EQ(local->grid().Cols(), 6);  // with its match column
    pm.matchSwitch();
    EXPECT_FALSE(pm.state().views.showMatchColumn);
    EXPECT_FALSE(local->showsMatchColumn());
    EXPECT_EQ(local->grid().Cols(), 5);

    KSForm* remote = pm.newView();
    // The computer is set before show, because show loads the view. An empty name would make it a
    // local view, which matchSwitch does refill.
    remote->SetType("far-away", "", "");
    pm.show(remote);
    ASSERT_EQ(remote->grid().Cols(), 5);  // loaded with the check mark as it is now
    pm.matchSwitch();
    // The flag changes at once while the grid keeps its 5 columns; the two disagree until the
    // refresh below.
    EXPECT_TRUE(remote->showsMatchColumn());
    EXPECT_EQ(remote->grid().Cols(), 5);  // not refilled
    pm.refresh();
    EXPECT_EQ(remote->grid().Cols(), 6);
}

TEST_F(MainWindow, CancelStopsOnlyAFillThatRuns) {
    PlugView pm(ui);
    pm.Load();
    pm.cancel();  // not filling: nothing happens
    EXPECT_EQ(pm.activeView()->fillState(), FillState::Ascending);

    const std::string qrd = tree.file("classes.qrd", kClassesView);
    // The callback runs inside openCustomViewFile, while the fill is still in progress, which is
    // how a user's click on Cancel would arrive.
    ui.onYield([&] { pm.cancel(); });  // at the fill's first yield, before row 10
    pm.openCustomViewFile(qrd);
    const KSForm* v = pm.activeView();
    // A cancelled fill ends in the same state as a finished one, so the blank rows below are the
    // evidence that it stopped.
    EXPECT_EQ(v->fillState(), FillState::Ascending);
    ASSERT_GT(v->grid().Rows(), 500);  // one row per class key, as sized before the rows
    EXPECT_NE(v->grid().TextMatrix(9, 1), "");
    EXPECT_EQ(v->grid().TextMatrix(10, 1), "");
    EXPECT_EQ(v->grid().TextMatrix(v->grid().Rows() - 1, 1), "");
}

TEST_F(MainWindow, DroppedItemsOpenOneWindowEach) {
    const std::string folder = tree.folder("installers");
    tree.copy(kTestData + "/msi/quill-editor-0.9.msi", "installers/quill-editor-0.9.msi");
    const std::string qrd = tree.file("classes.qrd", kClassesView);
    const std::string text = tree.file("notes.txt", "[Notes]\nFirst=one\n");
    const std::string vanished = tree.file("gone.ini", "[x]\n");
    fs::remove(vanished);

    PlugView pm(ui);
    pm.Load();
    // Five items go in and two are passed over: the deleted gone.ini and .hidden.ini, whose name
    // starts with a dot. With the view from Load that makes 1 + 3 = 4.
    pm.drop({folder, qrd, text, vanished, tree.file(".hidden.ini", "[h]\n")});
    const auto views = pm.views();
    ASSERT_EQ(views.size(), 4u);  // the first view and one per existing item
    EXPECT_EQ(views[1]->kind(), ViewKind::FolderContents);
    // rfind with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(views[1]->caption().rfind("Contents view of " + folder, 0), 0u);
    bool listed = false;
    for (int r = 1; r < views[1]->grid().Rows(); ++r)
        for (int c = 0; c < views[1]->grid().Cols(); ++c)
            listed |= views[1]->grid().TextMatrix(r, c).find("quill-editor-0.9.msi") != std::string::npos;
    EXPECT_TRUE(listed);
    EXPECT_EQ(views[2]->kind(), ViewKind::CustomViewFile);
    EXPECT_EQ(views[2]->caption(), "Custom view: classes.qrd - Local");
    EXPECT_EQ(views[3]->kind(), ViewKind::IniMatrix);
    EXPECT_EQ(views[3]->caption(), "Table view of " + text);
    EXPECT_EQ(views[3]->grid().TextMatrix(1, 0), "Notes");
    EXPECT_EQ(views[3]->grid().TextMatrix(1, 1), "one");
    EXPECT_EQ(pm.activeView(), views[3]);
    EXPECT_TRUE(ui.messages().empty());  // skipped items are skipped silently
}

TEST_F(MainWindow, OpeniniFile) {
    PlugView pm(ui);
    pm.Load();
    // The window is closed and gone.
    EXPECT_EQ(pm.OpeniniFile(pm.newView(), tree.path("missing.ini")), 1);
    EXPECT_EQ(pm.views().size(), 1u);
    // An empty path is treated like a missing file: the result is 1, not a view without content.
    EXPECT_EQ(pm.OpeniniFile(pm.newView(), ""), 1);

    const std::string upper = tree.file("CLASSES.QRD", kClassesView);
    KSForm* v = pm.newView();
    EXPECT_EQ(pm.OpeniniFile(v, upper), 0);
    EXPECT_EQ(v->kind(), ViewKind::CustomViewFile);
    EXPECT_EQ(pm.state().views.nextKind, ViewKind::CustomViewFile);
    EXPECT_EQ(v->customViewFile(), upper);
    EXPECT_GT(v->grid().Rows(), 500);

    // Any other file is an INI matrix, whatever its extension.
    const std::string inf = kTestData + "/ini/wine.inf";
    v = pm.newView();
    EXPECT_EQ(pm.OpeniniFile(v, inf), 0);
    EXPECT_EQ(v->kind(), ViewKind::IniMatrix);
    EXPECT_EQ(v->caption(), "Table view of " + inf);
    EXPECT_EQ(v->fillState(), FillState::Ascending);
    EXPECT_GT(v->grid().Rows(), 70);
}

TEST_F(MainWindow, StartFileThatIsMissingIsReportedAndTheDefaultViewOpens) {
    PlugView pm(ui);
    // Has to be set before Load, which is where the start file is opened.
    pm.setStartFile(tree.path("nowhere.ini"));
    pm.Load();
    EXPECT_EQ(ui.messages(), std::vector<std::string>({"Could not open " + tree.path("nowhere.ini")}));
    // The failed name is cleared, so the state no longer refers to a file that was not opened.
    EXPECT_EQ(pm.state().views.iniFile, "");
    ASSERT_EQ(pm.views().size(), 1u);
    EXPECT_EQ(pm.activeView()->caption(), "Installed view - Local - v6.1.7601");

    const std::string ini = tree.file("setup.ini", "[Setup]\nVersion=1\n");
    PlugView other(ui);
    other.setStartFile(ini);
    other.Load();
    ASSERT_EQ(other.views().size(), 1u);
    EXPECT_EQ(other.activeView()->windowState(), WindowState::Maximized);  // an .ini opens maximised
}

}  // namespace
}  // namespace qorda
