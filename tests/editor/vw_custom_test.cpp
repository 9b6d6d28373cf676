// The view editor on real registries: a view's base and columns go through the dialog and back,
// O&K refills the window from them (and a saved view opens as the same table), and the pickers
// offer what the local registry holds.
#include "editor/vw_custom.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/value_pickers.h"
#include "mainwin/plug_view.h"
#include "platform/registry/computer.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/scripted_ui_host.h"
#include "platform/text/utf16.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda {
namespace {

using test::testdata;
namespace fs = std::filesystem;

VwHead headWithBase(const std::string& base) {
    VwHead h;
    h[VwHead::kXKey] = base;
    h[VwHead::kColsOrder] = "01";
    h[VwHead::kColsOrderD] = "01";
    return h;
}

ColumnTable twoColumns() {
    ColumnTable t;
    t[0] = {1500, "<Key>", "Key", "", ""};
    t[1] = {1500, "DisplayName", "Name", "", ""};
    return t;
}

TEST(VwCustom, TheBaseOpensInItsFrameAndComesBackWhole) {
    struct Case {
        const char* base;
        bool key;
        const char *folder, *mask, *levels;
    } cases[] = {
        {"HKCR\\CLSID", true, "", "", ""},
        {"Software\\Classes", true, "", "", ""},
        {"SYSTEM\\ControlSet001\\Services", true, "", "", ""},
        {"C:\\dist\\*.exe;*.msi(2)", false, "C:\\dist\\", "*.exe;*.msi", "2"},
        {"HARDWARE\\DESCRIPTION", false, "HARDWARE\\", "DESCRIPTION", ""},
        {"D:\\setup\\*.msi", false, "D:\\setup\\", "*.msi", ""},
    };
    for (const Case& c : cases) {
        ScriptedUiHost ui;
        Computers computers;
        VwCustom d(ui, computers, "");
        ASSERT_TRUE(d.open("Caption", headWithBase(c.base), twoColumns(), 15));
        d.activate();
        EXPECT_EQ(d.keyFrameVisible(), c.key) << c.base;
        if (c.key) {
            EXPECT_EQ(d.baseKey(), c.base);
            ASSERT_FALSE(d.baseKeyChoices().empty());
            EXPECT_EQ(d.baseKeyChoices().front(), c.base);
        } else {
            EXPECT_EQ(d.baseFolder(), c.folder) << c.base;
            EXPECT_EQ(d.fileMask(), c.mask) << c.base;
            EXPECT_EQ(d.levels(), c.levels) << c.base;
        }
        d.ok();
        VwHead head;
        ColumnTable table;
        d.apply(head, table, 15);
        // A folder base always comes back with its levels in parentheses.
        const std::string expected = c.key || std::string(c.base).find('(') != std::string::npos
                                         ? std::string(c.base)
                                         : std::string(c.base) + "()";
        EXPECT_EQ(head[VwHead::kXKey], expected);
        EXPECT_EQ(table[1].Data, "DisplayName");
        EXPECT_EQ(table[2].Data, "");
    }
}

TEST(VwCustom, LevelsAndTheirScrollBar) {
    ScriptedUiHost ui;
    Computers computers;
    VwCustom d(ui, computers, "");
    d.open("c", headWithBase("C:\\x\\*.msi(3)"), twoColumns(), 15);
    d.activate();
    EXPECT_EQ(d.levelScroll(), -3);
    const std::pair<const char*, int> cases[] = {{"5", -5},   {"abc", -5}, {"70", -5},  {"-1", 1},
                                                 {"64", -64}, {"-2", -64}, {"2.5", -2}, {"", -2}};
    for (const auto& [text, scroll] : cases) {
        d.setLevels(text);
        EXPECT_EQ(d.levelScroll(), scroll) << text;
        EXPECT_EQ(d.levels(), text);
    }
    d.scrollLevels(-7);
    EXPECT_EQ(d.levels(), "7");
    d.scrollLevels(2);  // beyond the bar's range
    EXPECT_EQ(d.levels(), "7");
    d.setBaseFolder("C:\\x");
    d.ok();
    VwHead head;
    ColumnTable table;
    d.apply(head, table, 15);
    EXPECT_EQ(head[VwHead::kXKey], "C:\\x\\*.msi(7)");
}

TEST(VwCustom, AllColumnsAndCancel) {
    ScriptedUiHost ui;
    Computers computers;
    VwCustom d(ui, computers, "");
    ColumnTable t = twoColumns();
    t[2] = {900, "Publisher", "Publisher", "", ""};
    d.open("c", headWithBase("HKLM\\X"), t, 15);
    d.activate();
    d.allColumns();
    EXPECT_EQ(d.orders().detailed, "012");
    // Cancel during an in-place edit ends only the edit.
    d.grid().setCurrent(2, ColumnGrid::kHeader);
    ASSERT_TRUE(d.grid().OpenCellEditor());
    EXPECT_FALSE(d.cancel());
    EXPECT_EQ(d.grid().Fledit(), 0);
    EXPECT_TRUE(d.cancel());
    EXPECT_EQ(d.Result(), 0);
    EXPECT_EQ(editedCaption("Custom view: a.qrd - Local"), "Edited custom view: a.qrd - Local");
    EXPECT_EQ(editedCaption("Installed view - Local"), "Installed view - Local");
}

// A main window on a copy of prefix-a.
class EditorOnPrefix : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            fs::copy_file(testdata("wine/prefix-a/") + f, fs::path(tree.root()) / f);
        fs::create_directories(fs::path(tree.root()) / "drive_c/windows");
        computers.setLocalRegistryLocation(tree.root());
        main.setPersistPlacement(false);
        main.Load();
    }
    std::vector<std::string> headers() const {
        std::vector<std::string> h;
        const Grid& g = main.activeView()->grid();
        for (int c = 1; c < g.Cols(); ++c) h.push_back(g.TextMatrix(0, c));
        return h;
    }
    std::string table() const {
        std::string t;
        const Grid& g = main.activeView()->grid();
        for (int r = 0; r < g.Rows(); ++r)
            for (int c = 1; c < g.Cols(); ++c) t += g.TextMatrix(r, c) + (c + 1 < g.Cols() ? "\t" : "\n");
        return t;
    }
    void run(const std::string& commands) {
        int16_t cancel = -1;
        main.MDIForm_LinkExecute(commands, cancel);
    }

    test::TempTree tree{"editor"};
    ScriptedUiHost ui;
    PlugView main{ui};
    Computers& computers = main.context().computers();
};

TEST_F(EditorOnPrefix, OkRefillsWithTheEditedColumnsAndASavedViewOpensTheSame) {
    ASSERT_NE(main.activeView(), nullptr);
    const std::vector<std::string> before = headers();
    ASSERT_GE(before.size(), 3u);
    ui.onDialog([](ModalDialog& dialog) {
        auto& d = dynamic_cast<VwCustom&>(dialog);
        ASSERT_TRUE(d.keyFrameVisible());
        // Publisher goes; the install location comes in as a new last column, its header by default.
        for (int r = 1; r < ColumnGrid::kRows; ++r)
            if (d.grid().CellText(r, ColumnGrid::kData) == "Publisher")
                d.grid().setCurrent(r, 1), d.MoveColumn(2);
        int last = 1;
        while (!d.grid().CellText(last + 1, ColumnGrid::kData).empty()) ++last;
        d.grid().setCurrent(last + 1, ColumnGrid::kData);
        ASSERT_TRUE(d.grid().OpenCellEditor());
        d.grid().CommitCellEdit("InstallLocation");
        d.allColumns();
        d.setStandardOrder(d.orders().detailed);
        d.ok();
    });
    main.editCurrentView();
    EXPECT_EQ(ui.dialogsShown(), 1);
    const std::vector<std::string> after = headers();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Publisher"), 0);
    EXPECT_EQ(after.back(), "InstallLocation");
    EXPECT_EQ(main.activeView()->customViewFile(), "Untitled");
    const std::string edited = table();

    // Saved and opened again, the edited view gives the same table.
    const std::string qrd = (fs::path(tree.root()) / "edited.qrd").string();
    main.activeView()->SaveColsAs(qrd);
    run("[open " + qrd + "]");
    EXPECT_EQ(main.activeView()->caption().rfind("Custom view: edited.qrd", 0), 0u)
        << main.activeView()->caption();
    EXPECT_EQ(table(), edited);
    // Editing the custom view marks its caption.
    ui.onDialog([](ModalDialog& d) { dynamic_cast<VwCustom&>(d).ok(); });
    main.editCurrentView();
    EXPECT_EQ(main.activeView()->caption().rfind("Edited custom view: edited.qrd", 0), 0u);
    EXPECT_EQ(table(), edited);
}

TEST_F(EditorOnPrefix, CancelAndViewsThatCannotBeEdited) {
    const std::string before = table();
    main.editCurrentView();  // no action queued: the dialog is cancelled
    EXPECT_EQ(table(), before);
    EXPECT_EQ(main.activeView()->customViewFile(), "");

    run("[OpenOCX]");
    ui.queueAnswer(MsgAnswer::No);
    main.editCurrentView();
    EXPECT_EQ(ui.messages().back(),
              "Sorry, this view cannot be edited.\nSwitch to a new view on Class-ID's?");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::RegisteredControls);
    ui.queueAnswer(MsgAnswer::Yes);
    main.editCurrentView();  // Yes, then Cancel: an ordinary registry view from now on
    EXPECT_EQ(main.activeView()->kind(), ViewKind::Definition);

    const std::string ini = (fs::path(tree.root()) / "a.ini").string();
    test::writeFile(ini, "[S]\nK=V\n");
    run("[open " + ini + "]");
    const int shown = ui.dialogsShown();
    main.editCurrentView();
    EXPECT_EQ(ui.messages().back(), "Sorry, this view cannot be edited.");
    EXPECT_EQ(ui.dialogsShown(), shown);
}

TEST_F(EditorOnPrefix, FavoritesAndRecentFoldersOfTheLocalRegistry) {
    const std::string favorites(kFavoritesKey);
    SetRegValue(computers, HKEY_CURRENT_USER, favorites, "a",
                std::string("My Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\A") + '\0', 1);
    SetRegValue(computers, HKEY_CURRENT_USER, favorites, "b",
                std::string("My Computer\\HKEY_CURRENT_USER\\Software") + '\0', 1);
    SetRegValue(computers, HKEY_CURRENT_USER, favorites, "c",
                std::string("My Computer\\HKEY_CLASSES_ROOT\\CLSID") + '\0', 1);
    SetRegValue(computers, HKEY_CURRENT_USER, favorites, "d", std::string("not a registry path") + '\0', 1);
    computers.forget();
    EXPECT_EQ(regeditFavorites(computers),
              (std::vector<std::string>{"SOFTWARE\\A", "Software\\Classes\\CLSID"}));

    ScriptedUiHost ui2;
    VwCustom d(ui2, computers, "");
    d.open("c", headWithBase("SOFTWARE\\Demo"), twoColumns(), 15);
    d.activate();
    EXPECT_EQ(d.baseKeyChoices(),
              (std::vector<std::string>{"SOFTWARE\\Demo", "SOFTWARE\\A", "Software\\Classes\\CLSID"}));
    d.addToFavorites();
    computers.forget();
    EXPECT_EQ(GetRegValue(computers, "", HKEY_CURRENT_USER, favorites, std::string(kOwnFavoriteName)),
              "My Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo");

    // Recent files: one-byte and two-byte (a recently visited entry: program, then folder).
    const std::string mru = std::string(kComDlgKey) + "\\OpenSaveMRU\\*";
    SetRegValue(computers, HKEY_CURRENT_USER, mru, "a", std::string("C:\\Tools\\app.ini") + '\0', 1);
    SetRegValue(computers, HKEY_CURRENT_USER, mru, "b", std::string("C:\\tools\\other.ini") + '\0', 1);
    SetRegValue(computers, HKEY_CURRENT_USER, mru, "MRUList", std::string("ba") + '\0', 1);
    const std::string visited = utf8ToUtf16le(std::string("notepad.exe") + '\0' + "C:\\Notes" + '\0');
    SetRegValue(computers, HKEY_CURRENT_USER, std::string(kComDlgKey) + "\\LastVisitedMRU", "a",
                latin1ToUtf8(visited), 3);
    computers.forget();
    EXPECT_EQ(CvtMbAsc(latin1ToUtf8(visited)), "C:\\Notes\\notepad.exe");
    const std::vector<std::string> folders = recentFolders(computers);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "C:\\Notes\\");
    EXPECT_TRUE(equalsNoCase(folders[1], "C:\\Tools\\")) << folders[1];

    VwCustom f(ui2, computers, "");
    f.open("c", headWithBase("C:\\windows\\*.ini(1)"), twoColumns(), 15);
    f.activate();
    EXPECT_EQ(f.baseFolderChoices().size(), 3u);
    // Explorer gets the folder mapped through the computer's drives.
    f.launchExplorer();
    ASSERT_EQ(ui2.fileManagerCalls().size(), 1u);
    EXPECT_EQ(ui2.fileManagerCalls()[0].first, FileManagerMethod::ShowFolders);
    EXPECT_EQ(ui2.fileManagerCalls()[0].second.at(0),
              fileUri((fs::path(tree.root()) / "drive_c/windows/").string()));
    // The folder view's data list: the file properties, once however often it drops down.
    f.dataDropDown();
    f.dataDropDown();
    EXPECT_EQ(f.grid().editorList(CellEditor::DataCombo).size(), 17u);
    // Regedit is Wine's own, of this prefix, started without a shell.
    f.launchRegedit();
    if (!ui2.started().empty()) {
        const SpawnRequest& r = ui2.started().back();
        EXPECT_EQ(r.argv.back(), "regedit");
        EXPECT_NE(std::find(r.setEnv.begin(), r.setEnv.end(), "WINEPREFIX=" + tree.root()), r.setEnv.end());
    } else {
        EXPECT_NE(ui2.messages().back().find("Wine is not installed"), std::string::npos);
    }
}

TEST(ValuePickers, ValuePathsUnderServicesOfARealHive) {
    Computers computers;
    computers.setLocalRegistryLocation(testdata("hives/regipy"));
    const std::vector<std::string> names = GatherValueNames(computers, "SYSTEM\\ControlSet001\\Services");
    for (const char* expected : {"ErrorControl", "ImagePath", "Start", "Type"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareNoCase(a, b) < 0;
    }));
    // Values of subkeys travel with their path; a name met fewer than four times is not offered.
    EXPECT_NE(
        std::find_if(names.begin(), names.end(), [](const std::string& n) { return n.find('\\') != n.npos; }),
        names.end());
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

TEST(VwCustomBadInput, GivesTheRulesAnswersWithoutCrashing) {
    // Two-byte texts of odd length, cut surrogates, bytes that are no UTF-16 at all.
    for (const std::string& bytes :
         {std::string("a\0b", 3), std::string("\xff\xfe\x00\xd8", 4), std::string(1, '\0'), std::string()}) {
        const std::string text = latin1ToUtf8(bytes);
        EXPECT_NO_THROW((void)CvtMbAsc(text));
    }
    // A mask of separators only and a column order naming no columns come back as they were.
    ScriptedUiHost ui;
    Computers computers;
    VwCustom d(ui, computers, "");
    VwHead head = headWithBase("C:\\x\\;;;(2)");
    head[VwHead::kColsOrder] = "0Z%";
    d.open("c", head, twoColumns(), 15);
    d.activate();
    EXPECT_EQ(d.fileMask(), ";;;");
    d.grid().setCurrent(2, ColumnGrid::kData);
    d.MoveColumn(0);  // row 2 up: nothing moves above the first column
    d.ok();
    VwHead back;
    ColumnTable table;
    d.apply(back, table, 15);
    EXPECT_EQ(back[VwHead::kXKey], "C:\\x\\;;;(2)");
    EXPECT_EQ(back[VwHead::kColsOrder], "0Z%");
}

TEST_F(EditorOnPrefix, ManyFavoritesAndAMissingBaseKey) {
    // 10,000 favorites written at once into the prefix's user.reg.
    std::string reg = test::readFile(fs::path(tree.root()) / "user.reg");
    reg +=
        "\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Applets\\\\Regedit\\\\Favorites] "
        "1700000000\n";
    for (int i = 0; i < 10000; ++i)
        reg += "\"f" + std::to_string(i) + "\"=\"My Computer\\\\HKEY_LOCAL_MACHINE\\\\K" + std::to_string(i) +
               "\"\n";
    test::writeFile(fs::path(tree.root()) / "user.reg", reg);
    computers.forget();
    const std::vector<std::string> offered = regeditFavorites(computers);
    EXPECT_EQ(offered.size(), size_t(kMaxFavorites));
    EXPECT_EQ(offered.front(), "K0");
    EXPECT_TRUE(GatherValueNames(computers, "SOFTWARE\\No\\Such\\Key").empty());
}

}  // namespace
}  // namespace qorda
