// Path views through the view window: folder-contents views (mode 4) and definitions whose base
// is a folder, on trees made for the test from real installer files.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/match_list.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_test_support.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

const std::string kData = QORDA_TESTDATA;
const std::string kPrefixA = kData + "/wine/prefix-a";

class PathView : public ::testing::Test {
  protected:
    void SetUp() override { context.computers().setLocalRegistryLocation(kPrefixA); }
    std::unique_ptr<KSForm> open(int mode, const std::string& definition, const std::string& location = {}) {
        settings.nextKind = static_cast<ViewKind>(mode);
        auto f = std::make_unique<KSForm>(ui, settings, context);
        f->setDefinition(definition, "");
        f->SetType("", location, "");
        f->Load();
        f->Resize();
        return f;
    }
    // The row keys 1..RowCount with prefix cut off.
    static std::vector<std::string> keys(const KSForm& f, const std::string& prefix) {
        std::vector<std::string> out;
        for (int i = 1; i <= f.rowCount(); ++i) {
            const std::string& k = f.rowKey(i);
            out.push_back(k.starts_with(prefix) ? k.substr(prefix.size()) : "!" + k);
        }
        return out;
    }
    static int colWithHeader(const KSForm& f, const std::string& header) {
        for (int c = 0; c < f.grid().Cols(); ++c)
            if (f.grid().TextMatrix(0, c) == header) return c;
        return -1;
    }
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
};

// A folder of installers: an .exe, an .msi and an .inf at the top, more one and two levels down,
// one three levels down and files of other kinds.
void installerTree(const TempTree& t) {
    t.copy(kData + "/pe/other/pageant.exe", "pageant.exe");
    t.copy(kData + "/msi/quill-editor-0.9.msi", "quill.msi");
    t.copy(kData + "/ini/winebus.inf", "winebus.inf");
    t.copy(kData + "/pe/other/7-zip.dll", "7-zip.dll");
    t.file("readme.txt");
    t.copy(kData + "/msi/harbor-tools-2.4.1-x64.msi", "Tools/harbor.msi");
    t.copy(kData + "/pe/wine64/winver.exe", "Tools/x64/winver.exe");
    t.copy(kData + "/pe/wine64/notepad.exe", "Tools/x64/deeper/notepad.exe");
}

TEST_F(PathView, ContentsViewListsInstallersTwoLevelsDeep) {
    TempTree t("pathview");
    installerTree(t);
    auto f = open(4, "", t.root());
    const std::string root = t.root() + "/";
    EXPECT_EQ(keys(*f, root), (std::vector<std::string>{"pageant.exe", "quill.msi", "winebus.inf",
                                                        "Tools/harbor.msi", "Tools/x64/winver.exe"}));
    EXPECT_EQ(f->location(), root);
    EXPECT_EQ(f->fileMasks(), "*.exe;*.msi;*.inf");
    EXPECT_EQ(f->caption(), "Contents view of " + t.root());
    ASSERT_EQ(f->grid().Rows(), 6);
    // The cells come from the files themselves.
    const int file = colWithHeader(*f, "File");
    const int rel = colWithHeader(*f, "Relative path");
    const int title = colWithHeader(*f, "Title");
    ASSERT_GE(file, 1);
    ASSERT_GE(rel, 1);
    ASSERT_GE(title, 1);
    EXPECT_EQ(f->grid().TextMatrix(2, file), "quill.msi");
    EXPECT_EQ(f->grid().TextMatrix(2, title), "Quill Editor installer");
    EXPECT_EQ(f->grid().TextMatrix(5, rel), "/Tools/x64/");
    EXPECT_TRUE(ui.messages().empty());

    // A refresh keeps the base with its "(2)" and lists the same rows again.
    const std::string base = f->head()[0];
    EXPECT_EQ(base, t.root() + "/*.exe;*.msi;*.inf(2)");
    f->fillflex();
    EXPECT_EQ(f->head()[0], base);
    EXPECT_EQ(f->rowCount(), 5);
    EXPECT_EQ(f->location(), root);
}

TEST_F(PathView, LevelsAndEmptyFolders) {
    TempTree t("pathview_levels");
    installerTree(t);
    t.file("hiddenonly/.profile.exe");
    t.file("hiddenonly/.sub/app.exe");  // a hidden subfolder is not descended into
    struct Case {
        std::string base;
        std::vector<std::string> rows;  // empty: "Empty or invalid path"
    };
    const std::string r = t.root();
    const Case cases[] = {
        {r + "\\*.exe;*.msi",
         {"pageant.exe", "quill.msi", "Tools/harbor.msi", "Tools/x64/winver.exe"}},   // "(2)" added
        {r + "\\*.exe;*.msi(12)", {"pageant.exe", "quill.msi", "Tools/harbor.msi"}},  // the first digit only
        {r + "\\*.exe( 0)", {"pageant.exe"}},
        {r + "\\*.exe(x)", {"pageant.exe"}},  // not a digit: level 0
        {r + "/Tools/*.exe(1)", {"Tools/x64/winver.exe"}},
        {r + "\\*.dll;*.DLL(0)", {"7-zip.dll", "7-zip.dll"}},
        {r + "\\*.cab(2)", {}},  // a folder with files, none matching: no rows, no message
        {r + "/missing\\*.exe", {}},
        {r + "/hiddenonly\\*.exe", {}},
        {r + "/readme.txt\\*.exe", {}},
    };
    for (const Case& c : cases) {
        auto f = open(0, c.base + ",12,12,Files,|100,<key>,Key|100,<keyfile>,Name|100,<relfile>,Relative|");
        const bool invalid = c.rows.empty() && c.base.find("cab") == std::string::npos;
        EXPECT_EQ(keys(*f, r + "/"), c.rows) << c.base;
        EXPECT_EQ(f->grid().TextMatrix(0, 1), invalid ? "Empty or invalid path" : "Name") << c.base;
        if (!c.rows.empty()) {
            EXPECT_EQ(f->grid().Rows(), static_cast<int>(c.rows.size()) + 1) << c.base;
            EXPECT_EQ(f->grid().TextMatrix(1, 2),
                      "/" + c.rows[0].substr(c.rows[0].starts_with("Tools/") ? 6 : 0))
                << c.base;
        }
    }
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PathView, DrivePathsListThroughTheComputersDrives) {
    // A Wine prefix of its own, whose drive C: holds the installers.
    TempTree t("pathview_drive");
    for (const char* f : {"system.reg", "user.reg", "userdef.reg"}) t.copy(kPrefixA + "/" + f, f);
    TempTree apps("pathview_apps");
    installerTree(apps);
    t.folder("dosdevices");
    t.folder("drive_c");
    fs::create_directory_symlink("../drive_c", t.path("dosdevices/c:"));
    fs::create_directory_symlink(apps.root(), t.path("drive_c/Setups"));
    context.computers().setLocalRegistryLocation(t.root());
    TempTree config("pathview_config");
    config.file("qorda/computers.ini", "[Shares]\n\\\\nas\\setups=" + apps.root() + "\n");
    testing::ScopedEnv env("XDG_CONFIG_HOME", config.root());

    // Letter case is matched as Windows matches it.
    auto f = open(
        0,
        "c:\\setups\\TOOLS\\*.msi;*.exe,12,12,Setups,|100,<key>,Key|100,<keyfile>,Name|100,<relfile>,Rel|");
    const std::string listed = t.root() + "/drive_c/Setups/Tools/";
    EXPECT_EQ(f->location(), listed);
    EXPECT_EQ(keys(*f, listed),
              (std::vector<std::string>{"harbor.msi", "x64/winver.exe", "x64/deeper/notepad.exe"}));
    EXPECT_EQ(f->grid().TextMatrix(2, 2), "/x64/winver.exe");
    EXPECT_EQ(f->head()[0], "c:\\setups\\TOOLS\\*.msi;*.exe(2)");  // the definition keeps the Windows form
    EXPECT_EQ(f->caption(), "Setups view - Local");

    // A drive the computer does not have, and a share the computers file does not name.
    for (const char* base : {"Q:\\Setups\\*.exe", "\\\\nas\\other\\*.exe"}) {
        auto g = open(0, std::string(base) + ",12,12,Setups,|100,<key>,Key|100,<keyfile>,Name|");
        EXPECT_EQ(g->grid().TextMatrix(0, 1), "Empty or invalid path") << base;
        EXPECT_EQ(g->rowCount(), 0) << base;
    }

    // A share the computers file names.
    auto g = open(0, "\\\\NAS\\Setups\\Tools\\*.msi(0),12,12,Share,|100,<key>,Key|100,<keyfile>,Name|");
    EXPECT_EQ(keys(*g, apps.root() + "/"), std::vector<std::string>{"Tools/harbor.msi"});
}

TEST_F(PathView, ACutListIsReported) {
    TempTree t("pathview_many");
    for (int i = 0; i < 9100; ++i) t.file("f" + std::to_string(10000 + i) + ".exe", "");
    auto f = open(0, t.root() + "\\*.exe(0),1,1,Many,|100,<key>,Key|100,<keyfile>,Name|");
    EXPECT_EQ(f->rowCount(), 9000);
    EXPECT_EQ(f->grid().Rows(), 9001);
    EXPECT_EQ(f->grid().TextMatrix(9000, 1), "f18999.exe");
    EXPECT_EQ(ui.messages(),
              std::vector<std::string>{"Only the first 9000 files of " + t.root() + "\\ are listed."});
}

}  // namespace
}  // namespace qorda
