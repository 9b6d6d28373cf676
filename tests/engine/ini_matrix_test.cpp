// INI files as matrices: one row per section, one column per distinct key, values resolved from
// the Strings section, the shared width rule, and the yields and stops of a long fill.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/match_list.h"
#include "engine/view_fill.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

using Cells = std::vector<std::string>;

// What a window hears of the fill: its fittings, and whether the fill runs (the main window's
// "&Cancel" shows while it does).
struct FillRecorder : FillObserver {
    int resizes = 0;
    bool running = false;
    void fillStarted() override { running = true; }
    void fillFinished() override { running = false; }
    void tableShaped() override { ++resizes; }
};

class IniMatrix : public ::testing::Test {
  protected:
    Cells row(int r) const {
        Cells cells;
        for (int c = 0; c < grid.Cols(); ++c) cells.push_back(grid.TextMatrix(r, c));
        return cells;
    }
    // A file of n sections S1..Sn, each with the key K = its number.
    std::string numberedSections(int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "[S" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
        return tree.file("many.ini", text);
    }

    test::TempTree tree{"ini_matrix"};
    ScriptedUiHost ui;
    ViewSettings settings;
    MatchList matches;
    Computers computers;
    Grid grid;
    FillRecorder window;
    ViewFill w{ui, grid, matches, computers, settings, &window};
};

// Blanks and tabs around "=" and at the ends of keys and values are not part of them, as in
// Wine's profile functions: "T<TAB>=<TAB>x" and "T=z" share the column T.
TEST_F(IniMatrix, BlanksAndTabsAroundKeysAndValuesAreTrimmed) {
    const std::string path = tree.file("tabs.ini",
                                       "[A]\nT\t=\tx\n U = y \nV\t=\t\n"
                                       "[B]\n\tT=z\t\n\tU\t=\t\"q\"\t\n"
                                       "[Strings]\ns\t=\tfrom strings\t\n"
                                       "[C]\nt \t= \t%s%\n");
    w.FillIniMatrix(path);
    ASSERT_EQ(grid.Rows(), 5);
    EXPECT_EQ(row(0), (Cells{"", "T", "U", "V"}));
    EXPECT_EQ(row(1), (Cells{"A", "x", "y", "-"}));
    EXPECT_EQ(row(2), (Cells{"B", "z", "q", ""}));
    EXPECT_EQ(row(3), (Cells{"Strings", "", "", ""}));
    EXPECT_EQ(row(4), (Cells{"C", "from strings", "", ""}));
}

TEST_F(IniMatrix, KeysShareColumnsWithoutRegardToCase) {
    const std::string path =
        tree.file("setup.ini", "[Setup]\nVersion=1\nName=Tools\n[Files]\nversion=2\nExtra=\n");
    w.FillIniMatrix(path);
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(row(0), (Cells{"", "Version", "Name", "Extra"}));
    EXPECT_EQ(row(1), (Cells{"Setup", "1", "Tools", ""}));
    // "-": the section has the key with an empty value; "": it does not have the key.
    EXPECT_EQ(row(2), (Cells{"Files", "2", "", "-"}));
    EXPECT_EQ(w.state().fill, FillState::Ascending);
    EXPECT_FALSE(window.running);

    // A second fill starts from an empty table: the columns of a larger file do not linger.
    const std::string small = tree.file("small.ini", "[One]\nA=x\n");
    w.FillIniMatrix(small);
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(row(0), (Cells{"", "A"}));
    EXPECT_EQ(row(1), (Cells{"One", "x"}));
}

TEST_F(IniMatrix, ValuesAreResolvedFromStringsAndUnquoted) {
    const std::string path = tree.file("refs.inf",
                                       "[Media]\n"
                                       "Label=%DISK1%\n"
                                       "Other=%Missing%\n"
                                       "Path=\"C:\\Program Files\"\n"
                                       "Quoted=\"%Disk1%\"\n"
                                       "Percent=%\n"
                                       "Quote=\"\n"
                                       "Inside=a%Disk1%b\n"
                                       "Empty=%Blank%\n"
                                       "[STRINGS]\n"
                                       "Disk1=\"Disk One\"\n"
                                       "Blank=\n"
                                       "[Tail]\n"
                                       "Label=%disk1%\n");
    w.FillIniMatrix(path);
    ASSERT_EQ(grid.Rows(), 4);
    EXPECT_EQ(row(0), (Cells{"", "Label", "Other", "Path", "Quoted", "Percent", "Quote", "Inside", "Empty"}));
    EXPECT_EQ(row(1), (Cells{"Media", "Disk One", "%Missing%", "C:\\Program Files", "%Disk1%", "%", "\"",
                             "a%Disk1%b", "-"}));
    // The Strings section, in any letter case, is a row without values.
    EXPECT_EQ(row(2), (Cells{"STRINGS", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(row(3), (Cells{"Tail", "Disk One", "", "", "", "", "", "", ""}));
}

TEST_F(IniMatrix, WidthFollowsOneCharacterCountForTheWholeTable) {
    const std::string path = tree.file("widths.ini",
                                       "[A]\n"
                                       "LongKeyName=x\n"             // new column: L = 11
                                       "k=averyveryverylongvalue\n"  // new column: L = 1, then 22
                                       "[B]\n"
                                       "LongKeyName=y\n"  // L is still 22
                                       "Ref=%S%\n"        // L = 3: the resolved text does not count
                                       "[Strings]\n"
                                       "S=a text far longer than its reference\n");
    w.FillIniMatrix(path);
    EXPECT_EQ(grid.ColWidth(0), 1200);
    EXPECT_EQ(grid.ColWidth(1), 64 * 22 + 420);
    EXPECT_EQ(grid.ColWidth(2), 64 * 22 + 420);
    EXPECT_EQ(grid.ColWidth(3), 64 * 3 + 420);
    EXPECT_EQ(grid.TextMatrix(2, 3), "a text far longer than its reference");

    // Characters, not bytes: "é" is one.
    const std::string utf8 = tree.file("utf8.ini", "[A]\nk=\xc3\xa9\xc3\xa9\xc3\xa9\n");
    w.FillIniMatrix(utf8);
    EXPECT_EQ(grid.ColWidth(1), 64 * 3 + 420);
}

TEST_F(IniMatrix, YieldsBeforeEveryTenthSectionAndFitsAfterIt) {
    const std::string path = numberedSections(25);
    std::vector<int> rowsAtYield;
    for (int i = 0; i < 2; ++i) ui.onYield([&] { rowsAtYield.push_back(grid.Rows()); });
    w.FillIniMatrix(path);
    EXPECT_EQ(ui.yieldCount(), 2);
    // Before section 10 the header and sections 1..9 are there; before 20, 1..19.
    EXPECT_EQ(rowsAtYield, (std::vector<int>{10, 20}));
    EXPECT_EQ(window.resizes, 2);
    ASSERT_EQ(grid.Rows(), 26);
    EXPECT_EQ(row(25), (Cells{"S25", "25"}));
}

TEST_F(IniMatrix, CancelKeepsTheRowsFilledSoFar) {
    const std::string path = numberedSections(25);
    ui.onYield([&] {
        EXPECT_EQ(w.state().fill, FillState::Filling);
        EXPECT_TRUE(window.running);
        w.requestStop();
    });
    w.FillIniMatrix(path);
    EXPECT_EQ(ui.yieldCount(), 1);
    EXPECT_EQ(w.state().fill, FillState::Ascending);
    EXPECT_FALSE(window.running);
    ASSERT_EQ(grid.Rows(), 10);
    for (int r = 1; r <= 9; ++r) EXPECT_EQ(row(r), (Cells{"S" + std::to_string(r), std::to_string(r)}));
}

TEST_F(IniMatrix, ClosingTheWindowDuringTheFillLeavesItAlone) {
    const std::string path = numberedSections(25);
    ui.onYield([&] { w.windowClosed(); });
    w.FillIniMatrix(path);
    EXPECT_EQ(ui.yieldCount(), 1);
    EXPECT_EQ(grid.Rows(), 10);
    EXPECT_FALSE(w.running());
}

TEST_F(IniMatrix, MissingOrBinaryFileGivesNoCrash) {
    w.FillIniMatrix(tree.path("absent.ini"));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(w.state().fill, FillState::Ascending);

    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    binary += std::string("\n[Real]\nKey=\0value\n", 20);
    w.FillIniMatrix(tree.file("binary.inf", binary));
    EXPECT_EQ(w.state().fill, FillState::Ascending);
    ASSERT_GE(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 0), "Real");
}

// Wine's own setup information file: 79 sections in file order. Its references sit inside longer
// values (registry lines, "%11%\\svchost.exe ..."), so they stay as written; only whole-value
// references are looked up.
TEST_F(IniMatrix, WineInf) {
    const std::string path = std::string(QORDA_TESTDATA) + "/ini/wine.inf";
    std::vector<std::string> expected;  // the section lines of the file, read here on their own
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 1 && line[0] == '[') {
            size_t close = line.rfind(']');
            if (close != std::string::npos) expected.push_back(line.substr(1, close - 1));
        }
    }
    ASSERT_EQ(expected.size(), 79u);

    w.FillIniMatrix(path);
    ASSERT_EQ(grid.Rows(), 80);
    std::vector<std::string> shown;
    for (int r = 1; r < grid.Rows(); ++r) shown.push_back(grid.TextMatrix(r, 0));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ui.yieldCount(), 7);

    auto cell = [&](const std::string& section, const std::string& key) -> std::string {
        int r = 1;
        while (r < grid.Rows() && grid.TextMatrix(r, 0) != section) ++r;
        for (int c = 1; c < grid.Cols(); ++c)
            if (grid.TextMatrix(0, c) == key) return grid.TextMatrix(r, c);
        return "<no column " + key + ">";
    };
    EXPECT_EQ(cell("version", "signature"), "$CHICAGO$");
    EXPECT_EQ(cell("BITSService", "ServiceBinary"), "%11%\\svchost.exe -k netsvcs");
    EXPECT_EQ(cell("Strings", "MciExtStr"), "<no column MciExtStr>");
}

}  // namespace
}  // namespace qorda
