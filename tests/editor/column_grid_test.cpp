// The view editor's column grid: moves and erases keep both column orders pointing at the same
// columns, in-place edits fill in their defaults, widths go through pixels and back.
#include "editor/column_grid.h"

#include <gtest/gtest.h>

#include "platform/scripted_ui_host.h"

namespace qorda {
namespace {

constexpr int kTwipsX = 15;

ColumnTable columns(int n) {
    ColumnTable t;
    for (int i = 0; i < n; ++i) {
        t[i].Width = 1500;
        t[i].Data = "D" + std::to_string(i);
        t[i].Header = "H" + std::to_string(i);
    }
    return t;
}

TEST(SwapChars, ExchangesFirstOccurrencesInEitherCase) {
    struct Case {
        const char *text, *a, *b, *expected;
    } cases[] = {
        {"0123", "1", "2", "0213"}, {"0312", "1", "2", "0321"}, {"012ab4", "A", "B", "012BA4"},
        {"0123", "3", "", "012"},   {"0123", "7", "1", "0723"}, {"0123", "1", "7", "0723"},
        {"", "1", "2", ""},         {"0123", "", "1", "023"},
    };
    for (const Case& c : cases) EXPECT_EQ(SwapChars(c.text, c.a, c.b), c.expected) << c.text << c.a << c.b;
}

TEST(ColumnGrid, WidthsGoThroughPixelsAndBack) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    ColumnTable t;
    t[0] = {1590, "<Key>", "Key", "", ""};
    t[1] = {1000, "DisplayName", "Name", "*>", "Notepad %1"};
    for (int i = 2; i < 6; ++i) t[i] = {1500, "V" + std::to_string(i), "", "", ""};
    ASSERT_TRUE(g.load(t, kTwipsX, 9705));
    EXPECT_EQ(g.CellText(1, ColumnGrid::kWidth), "106");
    EXPECT_EQ(g.CellText(2, ColumnGrid::kWidth), "66");
    EXPECT_EQ(g.CellText(1, ColumnGrid::kLabel), "0");
    // The six columns fill the grid exactly.
    int sum = 0;
    for (int c = 0; c < ColumnGrid::kCols; ++c) sum += g.grid().ColWidth(c);
    EXPECT_EQ(sum + ColumnGrid::kGridFrameTwips, 9705);

    ColumnTable back;
    g.store(back, kTwipsX);
    EXPECT_EQ(back[0].Width, 1590);
    EXPECT_EQ(back[1].Width, 990);  // truncated to whole pixels on the way in
    EXPECT_EQ(back[1].Launch, "Notepad %1");
    EXPECT_EQ(back[1].Condition, "*>");

    const std::pair<const char*, int32_t> widths[] = {{"abc", 1200}, {"", 1200},  {"0", 1200},
                                                      {"12.6", 189}, {"-4", -60}, {"12x", 1200}};
    for (const auto& [text, twips] : widths) {
        g.setCurrent(2, ColumnGrid::kWidth);
        ASSERT_TRUE(g.OpenCellEditor());
        g.CommitCellEdit(text);
        if (std::string(text).empty()) g.setCurrent(2, ColumnGrid::kWidth), g.emptySelection();
        g.store(back, kTwipsX);
        EXPECT_EQ(back[1].Width, twips) << text;
    }
}

TEST(ColumnGrid, AViewWithMoreColumnsThanRowsIsRefused) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    EXPECT_TRUE(g.load(columns(13), kTwipsX, 9705));
    EXPECT_FALSE(g.load(columns(14), kTwipsX, 9705));
}

TEST(ColumnGrid, EditorsOpenOnlyWhereAColumnMayBe) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    g.load(columns(4), kTwipsX, 9705);
    ColumnOrders orders;
    struct Case {
        int row, col;
        bool opens;
    } cases[] = {{1, ColumnGrid::kData, false},  {1, ColumnGrid::kWidth, true},
                 {1, ColumnGrid::kLaunch, true}, {5, ColumnGrid::kData, true},
                 {6, ColumnGrid::kData, false},  {6, ColumnGrid::kHeader, false},
                 {0, ColumnGrid::kData, false},  {3, ColumnGrid::kLabel, false}};
    for (const Case& c : cases) {
        g.setCurrent(c.row, c.col);
        EXPECT_EQ(g.OpenCellEditor(), c.opens) << c.row << "," << c.col;
        g.cancelCellEdit();
    }
    // A space opens the editor without typing it; a letter is handed on.
    g.setCurrent(5, ColumnGrid::kData);
    EXPECT_EQ(g.KeyPress(' ', orders).kind, PassedKey::Nothing);
    EXPECT_EQ(g.editor(), CellEditor::DataCombo);
    const PassedKey d = g.KeyPress('D', orders);
    EXPECT_EQ(d.kind, PassedKey::Type);
    EXPECT_EQ(d.text, "D");
    EXPECT_EQ(g.KeyUp(gridkey::kF4, false, orders).kind, PassedKey::DropDown);
    EXPECT_EQ(g.KeyUp(gridkey::kF2, false, orders).kind, PassedKey::CaretToEnd);
}

TEST(ColumnGrid, CommitsFillInWidthAndHeader) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    g.load(columns(4), kTwipsX, 9705);
    const std::pair<const char*, const char*> cases[] = {{"DisplayName", "DisplayName"},
                                                         {"InprocServer32\\", "InprocServer32"},
                                                         {"Control\\!?", "!?"},
                                                         {"a\\b\\Path", "Path"}};
    for (const auto& [data, header] : cases) {
        g.setCurrent(5, ColumnGrid::kData);
        g.emptySelection();
        g.setCurrent(5, ColumnGrid::kHeader);
        g.emptySelection();
        g.setCurrent(5, ColumnGrid::kWidth);
        g.emptySelection();
        g.setCurrent(5, ColumnGrid::kData);
        ASSERT_TRUE(g.OpenCellEditor());
        g.CommitCellEdit(data);
        EXPECT_EQ(g.CellText(5, ColumnGrid::kHeader), header) << data;
        EXPECT_EQ(g.CellText(5, ColumnGrid::kWidth), "50");
        EXPECT_EQ(g.Fledit(), 0);
    }
    // A second commit (the editor's loss of focus after Enter) writes nothing.
    g.CommitCellEdit("other");
    EXPECT_EQ(g.CellText(5, ColumnGrid::kData), "a\\b\\Path");
    // A cancelled edit writes nothing either.
    g.setCurrent(2, ColumnGrid::kHeader);
    ASSERT_TRUE(g.OpenCellEditor());
    g.cancelCellEdit();
    g.CommitCellEdit("typed");
    EXPECT_EQ(g.CellText(2, ColumnGrid::kHeader), "H1");
}

TEST(ColumnGrid, ComboEditorsOpenShowingTheCellText) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    ColumnTable t = columns(3);
    t[1].Launch = "my launcher %1";
    t[2].Condition = "*>  (and not empty)";
    g.load(t, kTwipsX, 9705);
    g.setCurrent(2, ColumnGrid::kLaunch);
    ASSERT_TRUE(g.OpenCellEditor());
    EXPECT_EQ(g.editor(), CellEditor::LaunchList);
    EXPECT_EQ(g.editorSelection(), 0);
    EXPECT_EQ(g.editorList(CellEditor::LaunchList).front(), "my launcher %1");
    EXPECT_EQ(g.editorList(CellEditor::LaunchList).size(), 7u);
    g.cancelCellEdit();
    g.setCurrent(3, ColumnGrid::kCondition);
    ASSERT_TRUE(g.OpenCellEditor());
    EXPECT_EQ(g.editorText(), "*>  (and not empty)");
    EXPECT_EQ(g.editorList(CellEditor::ConditionCombo).size(), 8u);  // an example: not added again
    g.CommitCellEdit(g.editorText());
    EXPECT_EQ(g.CellText(3, ColumnGrid::kCondition), "*>  (and not empty)");
}

TEST(ColumnGrid, MovesAndErasesKeepTheOrders) {
    struct Case {
        const char* name;
        int columns, row, action;
        bool same;
        const char *standard, *detailed, *expectStandard, *expectDetailed, *expectData;
    } cases[] = {
        {"up, same order", 4, 3, 0, true, "0123", "0312", "0213", "0321", "D0 D2 D1 D3"},
        {"up, own order", 4, 3, 0, false, "0123", "0312", "0123", "0312", "D0 D2 D1 D3"},
        {"down", 4, 2, 1, true, "0123", "0123", "0213", "0213", "D0 D2 D1 D3"},
        {"row 2 up", 4, 2, 0, true, "0123", "0123", "0123", "0123", "D0 D1 D2 D3"},
        {"row 1 down", 4, 1, 1, true, "0123", "0123", "0123", "0123", "D0 D1 D2 D3"},
        {"erase row 1", 4, 1, 2, true, "0123", "0123", "0123", "0123", "D0 D1 D2 D3"},
        {"erase row 2", 5, 2, 2, false, "01234", "0423", "0123", "0312", "D0 D2 D3 D4"},
        {"erase the last", 3, 3, 2, true, "012", "21", "01", "1", "D0 D1"},
        {"down onto an empty row", 3, 3, 1, true, "012", "012", "012", "012", "D0 D1 D2"},
        {"lower case orders", 12, 12, 0, true, "0123456789ab", "ab", "0123456789BA", "BA",
         "D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 D11 D10"},
    };
    for (const Case& c : cases) {
        ScriptedUiHost ui;
        ColumnGrid g(ui);
        g.load(columns(c.columns), kTwipsX, 9705);
        ColumnOrders orders{c.standard, c.detailed, c.same};
        g.setCurrent(c.row, ColumnGrid::kHeader);
        g.MoveColumn(c.action, orders);
        EXPECT_EQ(orders.standard, c.expectStandard) << c.name;
        EXPECT_EQ(orders.detailed, c.expectDetailed) << c.name;
        std::string data;
        for (int r = 1; r < ColumnGrid::kRows && !g.CellText(r, ColumnGrid::kData).empty(); ++r)
            data += (data.empty() ? "" : " ") + g.CellText(r, ColumnGrid::kData);
        EXPECT_EQ(data, c.expectData) << c.name;
    }
}

TEST(ColumnGrid, KeysAndClipboard) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    g.load(columns(5), kTwipsX, 9705);
    ColumnOrders orders{"01234", "01234", true};
    // Backspace erases the whole column.
    g.setCurrent(3, ColumnGrid::kHeader);
    g.KeyPress(gridkey::kBackspace, orders);
    EXPECT_EQ(orders.standard, "0123");
    EXPECT_EQ(g.CellText(3, ColumnGrid::kData), "D3");
    // Delete empties only the selected cells, row 1's data spec included.
    g.setCurrent(1, ColumnGrid::kData);
    g.setSelectionEnd(2, ColumnGrid::kHeader);
    g.copySelection();
    EXPECT_EQ(ui.clipboard(), "D0\tH0\rD1\tH1");
    g.KeyUp(gridkey::kDelete, false, orders);
    EXPECT_EQ(g.CellText(1, ColumnGrid::kData), "");
    EXPECT_EQ(g.CellText(2, ColumnGrid::kHeader), "");
    EXPECT_EQ(g.CellText(1, ColumnGrid::kWidth), "100");
    // Pasting two texts into one cell writes the first only.
    ui.setClipboardText("first\tsecond");
    g.setCurrent(1, ColumnGrid::kData);
    g.KeyPress(gridkey::kCtrlV, orders);
    EXPECT_EQ(g.CellText(1, ColumnGrid::kData), "first");
    EXPECT_EQ(g.CellText(1, ColumnGrid::kHeader), "");
    EXPECT_EQ(g.editor(), CellEditor::None);
    // Cut copies, empties and opens the editor on the current cell.
    g.setCurrent(4, ColumnGrid::kData);
    g.KeyPress(gridkey::kCtrlX, orders);
    EXPECT_EQ(ui.clipboard(), "D4");
    EXPECT_EQ(g.CellText(4, ColumnGrid::kData), "");
    EXPECT_EQ(g.editor(), CellEditor::DataCombo);
}

TEST(ColumnGrid, RightButtonMenus) {
    ScriptedUiHost ui;
    ColumnGrid g(ui);
    g.load(columns(5), kTwipsX, 9705);
    bool paste = true;
    EXPECT_EQ(g.rightButtonUp(0, 2, &paste), GridMenu::None);
    g.setCurrent(1, ColumnGrid::kData);
    g.setSelectionEnd(3, ColumnGrid::kHeader);
    EXPECT_EQ(g.rightButtonUp(2, ColumnGrid::kHeader, &paste), GridMenu::SeveralCells);
    EXPECT_EQ(g.rightButtonUp(4, ColumnGrid::kCondition, &paste), GridMenu::SingleCell);
    EXPECT_EQ(g.grid().Row(), 4);
    EXPECT_FALSE(paste);  // the clipboard is empty
    ui.setClipboardText("x");
    g.rightButtonUp(4, ColumnGrid::kCondition, &paste);
    EXPECT_TRUE(paste);
}

}  // namespace
}  // namespace qorda
