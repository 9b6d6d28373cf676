// The view window's logic on a grid filled by hand: layout arithmetic, status tips, sorting,
// export and transpose.
#include "viewwin/ks_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/match_list.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

// A view window whose table and column map the test sets by hand, through its fill.
struct TableWindow : KSForm {
    using KSForm::fill;
    using KSForm::KSForm;
    void setCaption(const std::string& c) { fill().state().caption = c; }
    void setFillState(FillState s) { fill().state().fill = s; }
    ColumnTable& columns() { return fill().columns(); }
    std::vector<int16_t>& ColMap() { return fill().columnMap(); }
};

struct Window {
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
    TableWindow form{ui, settings, context};

    // A filled table: header row plus rows of (number, name, version), as a fill leaves it.
    void table(const std::vector<std::vector<std::string>>& rows) {
        Grid& g = form.grid();
        g.setRows(static_cast<int>(rows.size()));
        g.setCols(static_cast<int>(rows[0].size()));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                g.setTextMatrix(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
        form.adoptTable();
    }
};

TEST(KSFormExport, Copy2clipInEitherDirection) {
    Window w;
    w.table({{"", "Name", "Version"}, {"1", "b", "10"}, {"2", "a", "9"}, {"3", "c", "x"}});
    w.form.selectall();
    w.form.Copy2clip();
    EXPECT_EQ(w.ui.clipboard(), "\tName\tVersion\r\n1\tb\t10\r\n2\ta\t9\r\n3\tc\tx\r\n");
    Grid& g = w.form.grid();
    g.setRow(3);
    g.setCol(2);
    g.setRowSel(2);
    g.setColSel(1);
    w.form.Copy2clip();
    const std::string backwards = w.ui.clipboard();
    g.setRow(2);
    g.setCol(1);
    g.setRowSel(3);
    g.setColSel(2);
    w.form.Copy2clip();
    EXPECT_EQ(w.ui.clipboard(), backwards);
    EXPECT_EQ(backwards, "a\t9\r\nc\tx\r\n");
    g.setRow(1);
    g.setCol(1);
    w.form.Copy2clip();
    EXPECT_EQ(w.ui.clipboard(), "b\r\n");
}

// Where the desktop program's workbooks go and what it says about them.
TEST(KSFormExport, WorkbooksGoWhereTheUserFindsThem) {
    test::TempTree tree{"export"};
    const std::string docs = tree.folder("Documents"), downloads = tree.folder("Downloads");
    const std::string ini = tree.file("setup/tools.ini", "[a]\nb=1\n");
    struct Case {
        std::vector<std::string> userFolders;
        bool opened;               // a spreadsheet program took the workbook
        std::string expectedPath;  // "" = none could be written
    };
    const Case cases[] = {
        {{docs, downloads}, true, docs + "/Gridlane exports/Gridlane1.xlsx"},
        // An earlier run's workbook is kept: the new one takes the next free name.
        {{docs, downloads}, false, docs + "/Gridlane exports/Gridlane1 (2).xlsx"},
        {{tree.path("no Documents"), downloads}, false, downloads + "/Gridlane exports/Gridlane1.xlsx"},
        // No user folder exists: beside the file the view shows.
        {{tree.path("no Documents")}, false, tree.path("setup/Gridlane1.xlsx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedPath);
        Window w;
        w.table({{"", "Name"}, {"1", "x"}});
        w.form.SetType("", ini, "");
        w.context.excelLink().setUserFolders(c.userFolders);
        w.ui.setOpenSucceeds(c.opened);
        w.form.OpenExcel();
        ASSERT_EQ(w.ui.opened(), std::vector<std::string>{c.expectedPath});
        EXPECT_TRUE(std::filesystem::is_regular_file(c.expectedPath));
        // Said only when no program opened it, with the path to find it by.
        const std::vector<std::string> said =
            c.opened ? std::vector<std::string>{}
                     : std::vector<std::string>{"No spreadsheet program opened the table. It is saved as\n" +
                                                c.expectedPath};
        EXPECT_EQ(w.ui.messages(), said);
    }
    // Nowhere to write: the old answer.
    Window w;
    w.table({{"", "Name"}, {"1", "x"}});
    w.context.excelLink().setFolder(ini);  // a file, not a folder
    w.form.OpenExcel();
    EXPECT_TRUE(w.ui.opened().empty());
    EXPECT_EQ(w.ui.messages(), std::vector<std::string>{"Excel not started"});
}

TEST(KSFormExport, TransposeShapeCaptionAndWidths) {
    Window src;
    std::vector<std::vector<std::string>> rows = {{"", "Name", "Version", "Publisher"}};
    for (int i = 1; i <= 10; ++i) rows.push_back({std::to_string(i), "name" + std::to_string(i), "1.0", "p"});
    rows[3][1] = "twenty characters..";  // 19 + 1 below
    rows[3][1] += ".";
    src.table(rows);
    src.form.setCaption("Installed view - Local");
    Window t;
    ASSERT_TRUE(t.form.transpose(src.form));
    EXPECT_EQ(t.form.caption(), "Transposed: Installed view - Local");
    EXPECT_EQ(t.form.grid().Rows(), 4);
    EXPECT_EQ(t.form.grid().Cols(), 11);
    EXPECT_EQ(t.form.grid().TextMatrix(1, 0), "Name");
    EXPECT_EQ(t.form.grid().TextMatrix(0, 5), "5");
    EXPECT_EQ(t.form.grid().ColWidth(3), 1700);  // its longest text has 20 characters
    EXPECT_EQ(t.form.fillState(), FillState::Ascending);
    Window back;
    ASSERT_TRUE(back.form.transpose(t.form));
    EXPECT_EQ(back.form.caption(), "Installed view - Local");
    EXPECT_EQ(back.form.grid().TextMatrix(3, 1), rows[3][1]);
}

TEST(KSFormSort, FlipSortTogglesAndDescribes) {
    Window w;
    w.table({{"", "Name", "Version"}, {"1", "b", "10"}, {"2", "a", "9"}, {"3", "c", "2"}});
    w.form.columns()[0] = {1000, "<Key>", "Key", "", ""};
    w.form.columns()[1] = {1000, "DisplayVersion", "Version", "", ""};
    w.form.ColMap()[0] = -2;
    w.form.ColMap()[1] = 0;
    w.form.ColMap()[2] = 1;
    w.form.FlipSort(2);
    Grid& g = w.form.grid();
    EXPECT_EQ(g.TextMatrix(1, 2), "2");  // numbers as numbers
    EXPECT_EQ(g.TextMatrix(2, 2), "9");
    EXPECT_EQ(g.TextMatrix(3, 2), "10");
    EXPECT_EQ(g.TextMatrix(1, 0), "3");  // rows keep their numbers
    EXPECT_EQ(w.form.sortNote(), " Sorted ascending");
    EXPECT_EQ(w.form.sortedColumn(), "Version (DisplayVersion)");
    EXPECT_EQ(w.form.fillState(), FillState::Descending);
    w.form.FlipSort(1);
    EXPECT_EQ(w.form.sortNote(), " Sorted descending");
    EXPECT_EQ(g.TextMatrix(1, 1), "c");
    w.form.setFillState(FillState::Filling);  // refused while filling
    w.form.FlipSort(1);
    EXPECT_EQ(w.form.sortNote(), " Sorted descending");
}

TEST(KSFormStatus, TipsForColumnsSelectionsAndMatches) {
    Window w;
    w.table({{"", "Name", "!*", "Version"},
             {"1", "alpha", " *", "1"},
             {"2", "beta", "", "2"},
             {"3", "", "", "3"},
             {"4", "delta", "", "4"}});
    w.form.columns()[1] = {1000, "DisplayName!*", "Name", "", ""};
    w.form.columns()[2] = {1000, "DisplayVersion", "Version", "", ""};
    w.form.ColMap()[0] = -2;
    w.form.ColMap()[1] = 1;
    w.form.ColMap()[2] = -1;
    w.form.ColMap()[3] = 2;
    Grid& g = w.form.grid();
    auto click = [&](int row, int col, int rowSel, int colSel) {
        g.setRow(row);
        g.setCol(col);
        g.setRowSel(rowSel);
        g.setColSel(colSel);
        w.form.Click();
        return g.ToolTipText();
    };
    EXPECT_EQ(click(1, 3, 4, 3), "Version (DisplayVersion): 4 rows.");
    EXPECT_EQ(click(1, 3, 3, 3), "Selected: 3 rows in column Version (DisplayVersion)");
    EXPECT_EQ(click(1, 1, 3, 3), "Selected: 3 rows, 3 columns: Name (DisplayName) etc.");
    EXPECT_EQ(click(1, 2, 1, 2), "Matching/installed: alpha");
    EXPECT_EQ(click(2, 2, 2, 2), "No match on beta");
    EXPECT_EQ(click(3, 2, 3, 2), "No match data");
    EXPECT_EQ(click(2, 3, 2, 3), "Version (DisplayVersion): 2");
    EXPECT_EQ(click(1, 0, 4, 0), "Index: 4 rows.");
    EXPECT_EQ(click(1, 2, 4, 2), "Match info on Name (DisplayName): 4 rows.");
    // After a sort the column tip names the sorted column.
    g.setCol(3);
    w.form.FlipSort(3);
    EXPECT_EQ(click(1, 1, 4, 1), "Name (DisplayName): 4 rows. Sorted ascending on Version (DisplayVersion)");
    // A single-cell tip goes when the mouse moves more than 5 twips.
    click(2, 3, 2, 3);
    w.form.MouseMove(100, 100);
    w.form.MouseMove(103, 102);
    EXPECT_FALSE(g.ToolTipText().empty());
    w.form.MouseMove(110, 100);
    EXPECT_TRUE(g.ToolTipText().empty());
}

TEST(KSFormStatus, SelectionMessageCutsAt25Lines) {
    Window w;
    std::vector<std::vector<std::string>> rows = {{"", "Name"}};
    for (int i = 1; i <= 30; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i)});
    w.table(rows);
    Grid& g = w.form.grid();
    g.setRow(1);
    g.setCol(1);
    g.setRowSel(30);
    g.setColSel(1);
    g.setMouseCell(5, 1);
    w.form.DblClick();
    w.form.MouseUp(kLeftButton, 0, 0, 0);
    ASSERT_EQ(w.ui.messages().size(), 1u);
    const std::string m = w.ui.messages()[0];
    EXPECT_EQ(m.rfind("Selected:\n", 0), 0u);
    EXPECT_NE(m.find("n25\retc.."), std::string::npos);
    EXPECT_EQ(m.find("n26"), std::string::npos);
}

TEST(KSFormLayout, FlexResizeLimitsAndColReSize) {
    Window w;
    w.table({{"", "Name"}, {"1", "x"}});
    w.form.setFrameExtents(400, 120);
    w.form.Load();
    Grid& g = w.form.grid();
    g.setColWidth(0, 480);
    g.setColWidth(1, 30000);  // far wider than the main window
    for (int r = 0; r < 2; ++r) g.setRowHeight(r, 240);
    w.form.moveTo(1000, 500);
    w.form.FlexResize();
    EXPECT_EQ(w.form.width(), 13380 - 1000 - 180);
    EXPECT_EQ(w.form.height(), 480 + 400 + 105 + 330);
    // A table taller than the main window: both limits and both scroll bar allowances.
    g.setRows(100);
    w.form.FlexResize();
    EXPECT_EQ(w.form.height(), 9315 - 500 - 750);
    EXPECT_EQ(w.form.width(), 13380 - 1000 - 180);
    w.form.setWindowState(WindowState::Minimized);
    w.form.resizeTo(1, w.form.height());
    w.form.FlexResize();
    EXPECT_EQ(w.form.width(), 1);

    // Empty column: estimate 75 twips, or four measured blanks when wider.
    Window e;
    e.table({{"", ""}, {"1", ""}});
    e.form.grid().setColWidth(1, 1000);
    e.ui.setCharWidthTwips(10);  // four blanks measure 40 twips
    e.form.ColReSize(1, 9);
    EXPECT_EQ(e.form.grid().ColWidth(1), 1000 + (75 - 1000) / 2);
    // A 70-character text is too long to measure: the capped estimate step of 250 twips.
    Window l;
    l.table({{"", "H"}, {"1", std::string(70, 'x')}});
    l.form.grid().setColWidth(1, 2000);
    l.form.ColReSize(1, 9);
    EXPECT_EQ(l.form.grid().ColWidth(1), 2250);
    l.form.ColReSize(1, 9);
    EXPECT_EQ(l.form.grid().ColWidth(1), 2500);
}

TEST(KSFormMatch, AutoMatchAsksAndSetsTheList) {
    Window w;
    w.table({{"", "Name"}, {"1", "alpha"}, {"2", ""}, {"3", "gamma"}});
    w.form.setCaption("Installed view - Local");
    w.form.grid().setCol(1);
    MatchList& list = w.context.matchList();
    const std::vector<std::string> earlier(200, "earlier");
    list.assign(earlier);
    w.ui.queueAnswer(MsgAnswer::No);
    w.form.AutoMatch(0);
    EXPECT_EQ(list.count(), 200);
    EXPECT_EQ(
        w.ui.messages().back(),
        "Set the match list to the current column: Name\nin the active view: Installed view - Local ? ");
    w.form.AutoMatch(1);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.entry(1), "alpha");
    EXPECT_EQ(list.entry(2), "");
    Window empty;
    empty.table({{"", "Name"}});
    empty.context.matchList().assign(earlier);
    empty.form.AutoMatch(1);
    EXPECT_TRUE(empty.context.matchList().needsDefault());
}

TEST(KSFormKeys, EscEnterAndDelete) {
    struct Counting : TableWindow {
        using TableWindow::TableWindow;
        int erased = 0, edited = 0;
        void DelkeyPressed() override { ++erased; }
        void EditFile(int) override { ++edited; }
    };
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
    Counting f(ui, settings, context);
    f.setFillState(FillState::Filling);
    f.KeyPress(kKeyEscape);
    EXPECT_EQ(f.fillState(), FillState::StopRequested);
    f.setFillState(FillState::Ascending);
    f.KeyPress(kKeyEscape);
    EXPECT_EQ(f.fillState(), FillState::Ascending);
    f.KeyUp(kKeyDelete, 0);  // pressed outside the grid
    EXPECT_EQ(f.erased, 0);
    f.KeyDown(kKeyDelete, kShiftMask);
    f.KeyUp(kKeyDelete, kShiftMask);
    EXPECT_EQ(f.erased, 0);
    f.KeyDown(kKeyDelete, 0);
    f.KeyUp(kKeyDelete, 0);
    EXPECT_EQ(f.erased, 1);
}

}  // namespace
}  // namespace qorda
