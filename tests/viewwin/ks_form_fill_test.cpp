// The fill of view windows on real registries: Wine's prefix-a, a folder of real hives, the demo
// registry, and generated Wine files for the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "engine/match_list.h"
#include "model/std_view.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/scripted_ui_host.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
const std::string kPrefixA = std::string(QORDA_TESTDATA) + "/wine/prefix-a";
const std::string kRegipy = std::string(QORDA_TESTDATA) + "/hives/regipy";
const std::string kHarbor = "{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";

class Fill : public ::testing::Test {
  protected:
    void SetUp() override { useRegistry(kPrefixA); }
    void useRegistry(const std::string& location) { context.computers().setLocalRegistryLocation(location); }
    // A view window as a new one is shown: loaded, then its first resize fills it.
    std::unique_ptr<KSForm> open(int mode, const std::string& definition = {},
                                 const std::string& dataVar = {}) {
        settings.nextKind = static_cast<ViewKind>(mode);
        auto f = std::make_unique<KSForm>(ui, settings, context);
        f->setDefinition(definition, dataVar);
        f->Load();
        f->Resize();
        return f;
    }
    // Grid row whose column `col` holds text, or -1.
    static int findRow(const KSForm& f, int col, const std::string& text) {
        for (int r = 1; r < f.grid().Rows(); ++r)
            if (f.grid().TextMatrix(r, col) == text) return r;
        return -1;
    }
    static std::vector<std::string> row(const KSForm& f, int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < f.grid().Cols(); ++c) cells.push_back(f.grid().TextMatrix(r, c));
        return cells;
    }
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
};

// The default match list is the first uninstall keys of the local computer, whether the view's
// own rows are those keys (and the list is taken from them) or any other keys.
TEST_F(Fill, DefaultMatchListIsTheLocalUninstallKeys) {
    std::vector<std::string> want(1);
    want.resize(static_cast<size_t>(EnumRegKeys(context.computers(), "", 0, kDefaultBaseKey, want, 9000)) +
                1);
    ASSERT_GT(want.size(), 1u);
    for (const std::string& base :
         {std::string(kDefaultBaseKey),
          std::string("hklm\\software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"),
          std::string("HKLM\\Software\\Classes\\CLSID"),
          std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion")}) {
        context.matchList().clear();
        auto f = open(0, base + ",01,01,Keys,|200,<key>,Key|200,DisplayName!*,Name");
        ASSERT_GT(f->rowCount(), 0) << base;
        ASSERT_EQ(context.matchList().count(), static_cast<int>(want.size()) - 1) << base;
        for (int i = 1; i <= context.matchList().count(); ++i)
            EXPECT_EQ(context.matchList().entry(i), want[static_cast<size_t>(i)]) << base;
    }
}

// A filled view holds nothing of the computer it read (for another host: its connection).
TEST_F(Fill, AFilledViewLetsItsComputerGo) {
    const std::shared_ptr<Computer> local = context.computers().named("");
    ASSERT_TRUE(local);
    const long before = local.use_count();
    auto f = open(0);
    ASSERT_GT(f->rowCount(), 0);
    EXPECT_EQ(local.use_count(), before);
}

// A column named twice in the column order shows its value in both places, the key column too.
TEST_F(Fill, AColumnShownTwiceFillsBothCells) {
    auto f = open(0, std::string(kDefaultBaseKey) + ",01100,01100,Twice,|200,<key>,Key|200,DisplayName,Name");
    const int r = findRow(*f, 1, kHarbor);
    ASSERT_GT(r, 0);
    EXPECT_EQ(row(*f, r),
              (std::vector<std::string>{"1", kHarbor, "Harbor Tools", "Harbor Tools", kHarbor, kHarbor}));
}

TEST_F(Fill, InstalledViewInBothLists) {
    auto f = open(0);
    EXPECT_EQ(f->caption(), "Installed view - Local - v6.1.7601");
    EXPECT_EQ(f->fillState(), FillState::Ascending);
    // Row number, DisplayName, match column, version, publisher, location.
    ASSERT_EQ(f->grid().Cols(), 6);
    EXPECT_EQ(row(*f, 0),
              (std::vector<std::string>{"", "DisplayName", "!*", "Version", "Publisher", "Location"}));
    int r = findRow(*f, 1, "Harbor Tools");
    ASSERT_GT(r, 0);
    EXPECT_EQ(f->grid().TextMatrix(r, 3), "2.4.1");
    EXPECT_EQ(f->grid().TextMatrix(r, 4), "Harbor Labs");
    EXPECT_EQ(f->shownKey(std::stoi(f->grid().TextMatrix(r, 0))), kHarbor);
    // The default match list is the local uninstall keys.
    EXPECT_FALSE(context.matchList().needsDefault());

    settings.listModeDetail = 1;
    f->fillflex();
    r = findRow(*f, 1, kHarbor);
    ASSERT_GT(r, 0);
    EXPECT_EQ(row(*f, 0)[1], "Key");
    EXPECT_EQ(f->grid().TextMatrix(r, 2), "Harbor Tools");
    EXPECT_EQ(f->grid().TextMatrix(r, 4), "2.4.1");
    EXPECT_EQ(f->grid().TextMatrix(r, 5), "2");  // VersionMajor, a REG_DWORD
    EXPECT_EQ(f->grid().TextMatrix(r, 6), "4");
    // Sorting keeps the link from the row number to the row key.
    f->FlipSort(2);
    f->FlipSort(2);
    r = findRow(*f, 2, "Harbor Tools");
    EXPECT_EQ(f->shownKey(std::stoi(f->grid().TextMatrix(r, 0))), kHarbor);
}

TEST_F(Fill, ActiveXClassesKeepControlsOrTypeLibraries) {
    auto f = open(0, StdView(2));
    EXPECT_EQ(f->caption(), "Class-IDs view - Local - v6.1.7601");
    ASSERT_GT(f->grid().Rows(), 10);
    // Standard order 01345: key, description and in-process server (each with its match column),
    // ActX, TypeLib.
    EXPECT_EQ(row(*f, 0), (std::vector<std::string>{"", "Class-ID", "Description", "!*", "Registered file",
                                                    "!*", "ActX", "TypeLib"}));
    for (int r = 1; r < f->grid().Rows(); ++r) {
        const std::string actx = f->grid().TextMatrix(r, 6), typeLib = f->grid().TextMatrix(r, 7);
        EXPECT_TRUE(actx > "" || typeLib > "") << f->grid().TextMatrix(r, 1);
    }
    EXPECT_LT(f->grid().Rows() - 1, f->rowCount());  // classes with neither are dropped
}

TEST_F(Fill, RegisteredControlsSource) {
    auto f = open(2);
    EXPECT_EQ(f->caption(), "Registered controls");
    EXPECT_EQ(row(*f, 0), (std::vector<std::string>{"#", "Description", "Registered file", "CLS-ID"}));
    settings.listModeDetail = 1;
    f->fillflex();
    EXPECT_EQ(f->caption(), "Registered controls and ActiveX classes");
    ASSERT_EQ(f->grid().Cols(), 6);
    int r = findRow(*f, 3, "{000C1090-0000-0000-C000-000000000046}");
    ASSERT_GT(r, 0);
    EXPECT_EQ(f->grid().TextMatrix(r, 2), "C:\\Windows\\System32\\Msi.dll");
    r = findRow(*f, 3, "{0002DF01-0000-0000-C000-000000000046}");
    ASSERT_GT(r, 0);
    EXPECT_EQ(f->grid().TextMatrix(r, 4), " Svr");  // only a local server
    // The class view is parsed so that the editor can take the window over.
    EXPECT_EQ(f->head()[3], "Class-IDs");
}

TEST_F(Fill, ComponentsOfAProduct) {
    auto f = open(0, StdView(3), kHarbor);
    EXPECT_EQ(f->caption(), "Components of " + kHarbor + " view - Local - v6.1.7601");
    ASSERT_GT(f->grid().Rows(), 1);
    for (int r = 1; r < f->grid().Rows(); ++r) EXPECT_FALSE(f->grid().TextMatrix(r, 2).empty());
    // Without a data variable the user is asked; an empty answer stops the fill.
    auto g = open(0, StdView(3));
    EXPECT_EQ(ui.shown().back().text, "Enter the data variable:");
    EXPECT_EQ(g->fillState(), FillState::Ascending);
}

TEST_F(Fill, ClassesSharingAnInProcessServer) {
    // Two classes of prefix-a served by msi.dll.
    auto f = open(0, StdView(4), "{000C1090-0000-0000-C000-000000000046}");
    ASSERT_GT(f->grid().Rows(), 1);
    const std::string server = f->grid().TextMatrix(1, 1);
    EXPECT_NE(server.find("msi.dll"), std::string::npos);
    for (int r = 1; r < f->grid().Rows(); ++r) EXPECT_EQ(f->grid().TextMatrix(r, 1), server);
}

TEST_F(Fill, TypedDefinitionOverServicesOfAHiveFolder) {
    useRegistry(kRegipy);
    const std::string def =
        "HKLM\\SYSTEM\\ControlSet001\\Services,012345,012345,Services,|200,<key>,Key|250,DisplayName|250,"
        "ImagePath|"
        "40,Start|40,Type|300,Description";
    auto f = open(0, def);
    ASSERT_GT(f->grid().Rows(), 400);
    int r = findRow(*f, 1, "Tcpip");
    ASSERT_GT(r, 0);
    auto cells = row(*f, r);
    EXPECT_NE(cells[3].find("tcpip.sys"), std::string::npos);
    EXPECT_FALSE(cells[4].empty());
    EXPECT_EQ(cells[4].find_first_not_of("0123456789"), std::string::npos);  // REG_DWORD as decimal
}

TEST_F(Fill, YieldsStopsAndTheEmptyOrder) {
    // Hundreds of class keys, local: a yield before every tenth row only.
    auto f = open(0, "HKLM\\Software\\Classes\\CLSID,01,01,All,|200,<key>,Key|200,@,Description");
    const int keys = f->rowCount();
    ASSERT_GT(keys, 590);
    EXPECT_EQ(ui.yieldCount(), keys / 10);
    // Esc at the third yield: the fill stops within ten rows and the grid keeps its row count.
    ui.forgetYields();
    ui.onYield({});
    ui.onYield({});
    ui.onYield([&] { f->KeyPress(kKeyEscape); });
    f->fillflex();
    EXPECT_EQ(f->fillState(), FillState::Ascending);
    EXPECT_EQ(f->grid().Rows(), keys + 1);
    EXPECT_FALSE(f->grid().TextMatrix(29, 1).empty());
    EXPECT_TRUE(f->grid().TextMatrix(30, 1).empty());
    // Refresh during a fill asks it to stop and starts nothing new.
    ui.onYield([&] { f->fillflex(); });
    f->fillflex();
    EXPECT_TRUE(f->grid().TextMatrix(10, 1).empty());
    // Closing the window while it yields: the fill ends at once.
    ui.onYield([&] { f->Unload(); });
    f->fillflex();
    EXPECT_TRUE(f->closed());
    EXPECT_FALSE(f->running());

    auto e = open(0, "HKLM\\Software\\Classes\\CLSID,,,Empty,|200,<key>,Key");
    EXPECT_EQ(ui.messages().back(), "Unexpected 423 Columnstring error");
    EXPECT_EQ(e->grid().Cols(), 1);
    EXPECT_EQ(e->grid().Rows(), keys + 1);
}

TEST_F(Fill, UnreachableComputerAndMissingVersionKey) {
    auto f = open(0);
    f->SetType("no-such-computer", "", "");
    f->fillflex();
    EXPECT_EQ(f->caption(), "Installed view on no-such-computer - v.");
    EXPECT_EQ(f->grid().Rows(), 1);
}

TEST_F(Fill, EveryBuiltInViewShowsRowsOnTheDemoRegistry) {
    useRegistry(QORDA_DEMO_DIR);
    // Data variables the demo registry answers: a product code, a class and a type library.
    struct {
        int number;
        std::string var;
    } views[] = {{1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}};
    auto installed = open(0, StdView(1));
    ASSERT_GT(installed->grid().Rows(), 30);
    // Take the data variables from the demo's own tables.
    auto classes = open(0, StdView(2));
    ASSERT_GT(classes->grid().Rows(), 50);
    std::string clsid, typeLib;
    for (int r = 1; r < classes->grid().Rows() && typeLib.empty(); ++r)
        typeLib = classes->grid().TextMatrix(r, 7);
    clsid = classes->shownKey(1);
    views[2].var = "";  // set below from a component's product
    views[3].var = clsid;
    views[4].var = clsid;
    views[5].var = typeLib;
    (void)views;
    // A product with components: the first product-code key with a component row.
    std::string product;
    for (int r = 1; r < installed->grid().Rows() && product.empty(); ++r) {
        const std::string key = installed->shownKey(r);
        if (key.size() != 38 || key[0] != '{') continue;
        auto c = open(0, StdView(3), key);
        if (c->grid().Rows() > 1) product = key;
    }
    EXPECT_FALSE(product.empty());
    EXPECT_GT(open(2)->grid().Rows(), 1);
    EXPECT_GT(open(0, StdView(6), typeLib)->grid().Rows(), 1);
    EXPECT_GT(open(0, StdView(7))->grid().Rows(), 10);
    // A class with an in-process server and one with a local server for views 4 and 5.
    bool sameInproc = false, sameLocal = false;
    for (int r = 1; r < classes->grid().Rows() && !(sameInproc && sameLocal); ++r) {
        const std::string key = classes->shownKey(r);
        if (!sameInproc) sameInproc = open(0, StdView(4), key)->grid().Rows() > 2;
        if (!sameLocal) sameLocal = open(0, StdView(5), key)->grid().Rows() > 2;
    }
    EXPECT_TRUE(sameInproc);
    EXPECT_TRUE(sameLocal);
    // Some installed products are marked by the default match list, some are not.
    std::set<std::string> marks;
    for (int r = 1; r < installed->grid().Rows(); ++r) marks.insert(installed->grid().TextMatrix(r, 2));
    EXPECT_EQ(marks.size(), 2u);
}

TEST_F(Fill, MoreKeysThanAViewHoldsIsSaid) {
    fs::path dir = fs::temp_directory_path() / ("qorda-big-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream reg(dir / "system.reg", std::ios::binary);
        reg << "WINE REGISTRY Version 2\n;; All keys relative to \\\\REGISTRY\\\\Machine\n\n#arch=win64\n";
        for (int i = 0; i < 9100; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "K%05d", i);
            reg << "\n[Software\\\\Big\\\\" << name << "] 1700000000\n#time=1d9aaaaaaaaaaaa\n\"V\"=\"" << i
                << "\"\n";
        }
    }
    useRegistry(dir.string());
    auto f = open(0, "HKLM\\Software\\Big,01,01,Big,|100,<key>,Key|100,V");
    EXPECT_EQ(f->grid().Rows(), 9001);
    EXPECT_EQ(f->grid().TextMatrix(9000, 2), "8999");
    EXPECT_EQ(ui.messages().back(), "Only the first 9000 keys of HKLM\\Software\\Big are listed.");
    // Said once: a refill and a second view of the same key do not repeat it.
    f->fillflex();
    open(0, "HKLM\\Software\\Big,01,01,Big,|100,<key>,Key|100,V");
    const std::vector<std::string> said = ui.messages();
    EXPECT_EQ(
        std::count(said.begin(), said.end(), "Only the first 9000 keys of HKLM\\Software\\Big are listed."),
        1);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

TEST_F(Fill, LifecycleMenusAndKeptWidths) {
    settings.nextKind = ViewKind::Definition;
    KSForm f(ui, settings, context);
    f.Load();
    EXPECT_EQ(f.definition(), DefaultViewDefinition());
    EXPECT_TRUE(f.showsMatchColumn());
    f.Resize();
    EXPECT_EQ(f.fillState(), FillState::Ascending);
    const int yields = ui.yieldCount();
    f.Resize();  // later resizes do not refill
    EXPECT_EQ(ui.yieldCount(), yields);
    EXPECT_GT(f.gridWidth(), 0);

    // What the Edit menu offers follows the window (the main window's menus: main_window_test).
    f.Activate();
    EXPECT_TRUE(f.cellEditable());
    KSForm t(ui, settings, context);
    ASSERT_TRUE(t.transpose(f));
    t.Load();
    t.Activate();
    EXPECT_FALSE(t.cellEditable());  // a transposed table has no registry values under it
    f.Unload();
    EXPECT_TRUE(f.closed());
    EXPECT_FALSE(f.cellEditable());

    // Refresh keeps a dragged width; the row-number and match columns go back to theirs.
    KSForm g(ui, settings, context);
    g.Load();
    g.Resize();
    g.grid().setColWidth(1, 4321);
    g.grid().setColWidth(0, 999);
    g.GetCurWidths();
    g.fillflex();
    EXPECT_EQ(g.grid().ColWidth(1), 4321);
    EXPECT_EQ(g.grid().ColWidth(0), 480);
    EXPECT_EQ(g.grid().ColWidth(2), 270);
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

TEST_F(Fill, PlaceholdersAndValueSpecs) {
    Grid grid;
    ViewFill f(ui, grid, context.matchList(), context.computers(), settings);
    f.rowValues()[0] = "ROWKEY";
    f.rowValues()[4] = "srv.dll";
    std::string s = "*=%4% and %0%";
    EXPECT_EQ(f.StrCVar(s), "*=srv.dll and ROWKEY");
    f.state().dataVariable = "{AAAABBBB-CCCC-4DDD-8EEE-FFFF00001111}";
    s = "%%|%{%|%4%";  // the data variable wins; column references stay as written
    EXPECT_EQ(f.StrCVar(s), "{AAAABBBB-CCCC-4DDD-8EEE-FFFF00001111}|BBBBAAAACCCCDDD4E8EEFFFF00001111|%4%");
    // A value that refers to itself does not make the text grow without end.
    f.rowValues()[0] = "a%0%";
    s = "%0%";
    f.StrVVar(s);
    EXPECT_LE(s.size(), 70000u);

    // Value specs on the Harbor Tools uninstall key: a value, a missing one, presence tests.
    f.columns()[1] = {0, "DisplayName", "", "", ""};
    f.columns()[2] = {0, "NoSuchValue!*", "", "", ""};
    f.columns()[3] = {0, "NoSuchKey\\!?", "", "", ""};
    f.columns()[4] = {0, "NoSuchValue!?", "", "", ""};
    f.columns()[5] = {0, "\\HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\CurrentVersion", "", "",
                      ""};
    const std::string key = std::string(kDefaultBaseKey) + "\\" + kHarbor;
    f.rowValues()[0] = kHarbor;
    EXPECT_EQ(f.GetD(1, key), "Harbor Tools");
    EXPECT_EQ(f.GetD(2, key), "Harbor Tools");  // falls back to the column before
    EXPECT_EQ(f.GetD(3, key), "");              // no such subkey: nothing
    EXPECT_EQ(f.GetD(4, key), "!");             // the key exists, the value does not
    EXPECT_EQ(f.GetD(5, key), "6.1");           // an absolute spec, whatever the row
    f.columns()[1] = {0, "Missing!*", "", "", ""};
    EXPECT_EQ(f.GetD(1, key), kHarbor);  // column 1 falls back to the row key
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

TEST_F(Fill, MalformedDefinitionsGiveTheirAnswers) {
    // An order naming every column character and more, with "!*" columns: more grid columns than a
    // view holds. The first 40 are shown and the user is told.
    std::string def =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall,"
        "0123456789abcdefghijklmnopqrstuvwxyz[\\]^_{~,,Many,";
    for (int i = 0; i <= 40; ++i) def += "|10,DisplayName!*,H" + std::to_string(i);
    auto f = open(0, def);
    EXPECT_EQ(f->grid().Cols(), kMaxGridCols);
    EXPECT_NE(ui.messages().back().find("only the first 40 are shown"), std::string::npos);
    EXPECT_EQ(f->grid().TextMatrix(1, 3), "Harbor Tools");  // after the key and its match column

    // An absolute spec without a second "\", a reference to a column that does not exist, a
    // one-character condition, and a column character that names no column.
    auto g =
        open(0,
             "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall,1234~,1234~,Odd,|100,<key>,Key|"
             "100,\\HKCR,Abs|100,%~%\\DisplayName,Ref|100,DisplayName,One,x|100,DisplayName,Cond,*");
    ASSERT_EQ(g->grid().Rows(), 2);
    // Neither one-character condition is an operator: both columns keep the row.
    EXPECT_EQ(row(*g, 1), (std::vector<std::string>{"1", "", "", "Harbor Tools", "Harbor Tools", ""}));
    // A data variable that is not a GUID: no component carries it.
    auto h = open(0, StdView(3), "not-a-guid");
    EXPECT_EQ(h->grid().Rows(), 1);
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

TEST_F(Fill, AnotherComputerYieldsBeforeEveryRow) {
    fs::path config = fs::temp_directory_path() / ("qorda-config-" + std::to_string(::getpid()));
    fs::create_directories(config / "qorda");
    std::ofstream(config / "qorda" / "computers.ini") << "[Computers]\nlab-pc=" << kPrefixA << "\n";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    KSForm f(ui, settings, context);
    f.Load();
    f.SetType("lab-pc", "", "");
    f.Resize();
    EXPECT_EQ(f.caption(), "Installed view on lab-pc - v6.1.7601");
    EXPECT_EQ(ui.yieldCount(), f.rowCount());
    EXPECT_GT(findRow(f, 1, "Harbor Tools"), 0);
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
}

}  // namespace
}  // namespace qorda
