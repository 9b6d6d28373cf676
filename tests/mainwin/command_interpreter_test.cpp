// The command interpreter on a main window whose local computer is Wine's prefix-a: the command
// language's edge cases as one table, the commands that need state around them, and bad input.
#include <gtest/gtest.h>

#include <functional>

#include "engine/match_list.h"
#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

const std::string kPrefixA = std::string(QORDA_TESTDATA) + "/wine/prefix-a";
const std::string kInstalledCaption = "Installed view - Local - v6.1.7601";

class Interpreter : public ::testing::Test {
  protected:
    void SetUp() override {
        main.context().computers().setLocalRegistryLocation(kPrefixA);
        main.setPersistPlacement(false);
    }
    int16_t run(const std::string& commands) {
        int16_t cancel = -1;
        main.MDIForm_LinkExecute(commands, cancel);
        return cancel;
    }
    std::string activeCaption() const { return main.activeView() ? main.activeView()->caption() : "(none)"; }
    std::vector<std::string> column(int c) const {
        std::vector<std::string> r;
        const Grid& g = main.activeView()->grid();
        for (int i = 1; i < g.Rows(); ++i) r.push_back(g.TextMatrix(i, c));
        return r;
    }
    int helpShown() const {
        int n = 0;
        for (const auto& m : ui.messages()) n += m.rfind("Usage:\n", 0) == 0;
        return n;
    }

    test::TempTree tree{"interpreter"};
    ScriptedUiHost ui;
    PlugView main{ui};
};

// Each string runs on a loaded main window whose one view is the default Installed view.
TEST_F(Interpreter, CommandLanguage) {
    const std::string ini = tree.file("odd ]name.ini", "[Setup]\nVersion=1\n");
    const std::string plain = tree.file("plain.ini", "[S]\nK=V\n");
    const std::string qrd =
        tree.file("View.QRD",
                  "[Main]\nXKey=HKLM\\Software\\Classes\\CLSID\nColsOrder=0\nColsOrderD=0\n"
                  "Column0=200,<key>,Key,,\n");
    struct Case {
        std::string commands;
        int16_t cancel;
        size_t views;
        std::string caption;  // of the active view afterwards
        int help = 0;
        bool closed = false;
    };
    const Case cases[] = {
        {"[OpenLocal]", 0, 2, kInstalledCaption},
        {"  [openlocal]  [OPENOCX]  ", 0, 3, "Registered controls"},
        {"[open \"" + ini + "\"]", 0, 2, "Table view of " + ini},  // "]" and a blank inside quotes
        {"[open " + plain + "]", 0, 2, "Table view of " + plain},
        {"[open " + qrd + "]", 0, 2, "Custom view: View.QRD - Local"},  // ".QRD" in any case
        {"[open " + tree.path("missing.ini") + "][OpenOCX]", 1, 2, "Registered controls"},
        {"[open][OpenLocal]", 1, 2, kInstalledCaption},
        {"[openini " + plain + "]", 0, 2, "Table view of " + plain},
        {"[openini " + tree.path("missing.ini") + "]", 0, 1, kInstalledCaption},
        {"[a]][open " + plain + "]", 0, 1, kInstalledCaption},  // the empty field stops the string
        {"[a] ] [open " + plain + "]", 0, 1, kInstalledCaption},
        {"[a][][open " + plain + "]", 0, 2, "Table view of " + plain},  // empty brackets are skipped
        {"{open " + plain + "}", 0, 2, "Table view of " + plain},
        {"[?]", 0, 1, kInstalledCaption},  // a word without argument: no command
        {"[Detail ?][OpenOCX]", 0, 0, "(none)", 1, true},
        {"[OpenLocal \"?\"]", 0, 0, "(none)", 1, true},
        {"[Close][Close][Close]", 0, 0, "(none)"},
        {"[Transpose][Transpose]", 0, 3, kInstalledCaption},
        {"[Transpose]", 0, 2, "Transposed: " + kInstalledCaption},
        {"[frobnicate x][OutExcelX][OpenLocal]", 0, 2, kInstalledCaption},
        {"", 0, 1, kInstalledCaption},
        {"[", 0, 1, kInstalledCaption},
        {"[open \"" + plain, 0, 2, "Table view of " + plain},  // unbalanced: the quote runs to the end
        {"[open " + plain + std::string(1, '\0') + "x]", 1, 1, kInstalledCaption},  // no file has a NUL
    };
    for (const Case& c : cases) {
        ScriptedUiHost host;
        PlugView pm(host);
        pm.setPersistPlacement(false);
        pm.Load();
        int16_t cancel = -1;
        pm.MDIForm_LinkExecute(c.commands, cancel);
        SCOPED_TRACE(c.commands);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(pm.views().size(), c.views);
        EXPECT_EQ(pm.activeView() ? pm.activeView()->caption() : "(none)", c.caption);
        int help = 0;
        for (const auto& m : host.messages()) help += m.rfind("Usage:\n", 0) == 0;
        EXPECT_EQ(help, c.help);
        EXPECT_EQ(pm.closed(), c.closed);
    }
}

TEST_F(Interpreter, SortDirections) {
    main.Load();
    run("[OpenOCX]");
    std::vector<std::string> ascending = column(1);
    ASSERT_GE(ascending.size(), 3u);
    std::sort(ascending.begin(), ascending.end());
    const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
    struct {
        const char* command;
        bool descending;
    } cases[] = {{"[Sort 1-]", true},   {"[Sort -1]", true},    {"[Sort 1]", false},
                 {"[Sort 1 +]", false}, {"[sort 1.4 -]", true}, {"[Sort \"-1\"]", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Start from the other order so that each command has something to do.
        run(c.descending ? "[Sort 1]" : "[Sort 1-]");
        EXPECT_EQ(run(c.command), 0);
        EXPECT_EQ(column(1), c.descending ? descending : ascending);
        // The sort toggles the direction of the next one.
        EXPECT_EQ(main.activeView()->fillState(),
                  c.descending ? FillState::Ascending : FillState::Descending);
    }
    // A number beyond 32 bits, or a column the grid does not have, sorts the current column.
    main.activeView()->grid().setCol(1);
    for (const char* c : {"[Sort 99999999999-]", "[Sort 77-]"}) {
        SCOPED_TRACE(c);
        run("[Sort 1]");
        run(c);
        EXPECT_EQ(column(1), descending);
    }
}

TEST_F(Interpreter, DetailSwitch) {
    main.Load();
    KSForm* v = main.activeView();
    const int standardCols = v->grid().Cols();
    struct {
        const char* command;
        int listMode;
        bool refilled;  // the list switch ran: check marks set, active view refilled
    } cases[] = {
        {"[Detail 1]", 1, true},    {"[Detail 0]", 0, true},
        {"[Detail x]", 0, true},    {"[Detail 0.5]", 0, true},  // halves round to even
        {"[Detail 2]", 2, false},   {"[Detail 1.6]", 2, false},
        {"[Detail -1]", -1, false}, {"[Detail 99999]", 0, false},  // beyond 16 bits: nothing happens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        main.listSwitch(0);
        v->grid().setCols(2);  // a refill gives the view its columns back
        run(c.command);
        EXPECT_EQ(main.state().views.listModeDetail, c.listMode);
        EXPECT_EQ(main.state().menus.detailedChecked, c.refilled && c.listMode == 1);
        EXPECT_EQ(main.state().menus.standardChecked, !c.refilled || c.listMode == 0);
        EXPECT_EQ(v->grid().Cols(), !c.refilled ? 2 : c.listMode == 1 ? 14 : standardCols);
    }
}

TEST_F(Interpreter, ConnectTakesTheActiveWindowsModeAndCustomFile) {
    const std::string qrd =
        tree.file("c.qrd",
                  "[Main]\nXKey=HKLM\\Software\\Classes\\CLSID\nColsOrder=0\nColsOrderD=0\n"
                  "Column0=200,<key>,Key,,\n");
    // With no window open (commands before the main window's load) the new window takes the
    // current mode and no custom view file.
    EXPECT_EQ(run("[Connect far-away]"), 0);
    ASSERT_EQ(main.views().size(), 2u);  // the main window's own first view and the new one
    EXPECT_EQ(main.activeView()->computer(), "far-away");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::Definition);
    EXPECT_EQ(main.activeView()->customViewFile(), "");
    EXPECT_EQ(main.activeView()->caption().rfind("Installed view on far-away", 0), 0u);

    run("[OpenOCX][Connect other]");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::RegisteredControls);
    EXPECT_EQ(main.activeView()->computer(), "other");

    run("[open " + qrd + "][Connect third]");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::CustomViewFile);
    EXPECT_EQ(main.activeView()->customViewFile(), qrd);
    EXPECT_EQ(main.activeView()->caption(), "Custom view: c.qrd on third");
}

TEST_F(Interpreter, SetMatchTakesTheColumnSilently) {
    main.Load();
    run("[OpenOCX][SetMatch 2]");
    const std::vector<std::string> files = column(2);
    ASSERT_FALSE(files.empty());
    const MatchList& list = main.context().matchList();
    EXPECT_EQ(list.count(), static_cast<int>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(list.entry(static_cast<int>(i) + 1), files[i]);
    EXPECT_TRUE(ui.messages().empty());  // no question asked
    // A column the grid does not have leaves the current one.
    main.activeView()->grid().setCol(1);
    run("[SetMatch 40]");
    const std::vector<std::string> first = column(1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(list.entry(1), first[0]);
}

TEST_F(Interpreter, ExitIsOnlyRequested) {
    main.Load();
    EXPECT_EQ(run("[Exit][OpenOCX]"), 0);
    EXPECT_TRUE(main.exitRequested());
    EXPECT_FALSE(main.closed());  // the rest of the string still runs
    EXPECT_EQ(main.views().size(), 2u);
}

TEST_F(Interpreter, CommandsWithoutAnActiveWindowDoNothing) {
    main.Load();
    run("[Close]");
    ASSERT_EQ(main.activeView(), nullptr);
    EXPECT_EQ(run("[OutExcel][Sort 1-][SetMatch 1][Transpose][Close][Detail 1]"), 0);
    EXPECT_TRUE(main.views().empty());
    EXPECT_EQ(main.state().views.listModeDetail, 1);
    EXPECT_TRUE(ui.messages().empty());
}

// Hostile strings: each ends, without a window, in time that grows with its length.
TEST_F(Interpreter, BadInputEnds) {
    main.Load();
    const size_t mb = 1u << 20;
    std::string repeated;
    while (repeated.size() < mb) repeated += "[x y]";
    const std::vector<std::string> inputs = {
        std::string(mb, '['),
        std::string(mb, ']'),
        std::string(mb, '"'),
        "[open \"" + std::string(mb, 'a'),
        "[Sort " + std::string(mb, '9') + "]",
        repeated,
        std::string("[open \0x]\0[\0]", 14),
        std::string(mb, '\0'),
        "[" + std::string(mb / 2, '"') + "]" + std::string(mb / 2, ' '),
    };
    for (const std::string& in : inputs) {
        SCOPED_TRACE(in.substr(0, 16));
        const int16_t cancel = run(in);
        EXPECT_TRUE(cancel == 0 || cancel == 1);
        EXPECT_EQ(main.views().size(), 1u);
        EXPECT_EQ(activeCaption(), kInstalledCaption);
    }
}

}  // namespace
}  // namespace qorda
