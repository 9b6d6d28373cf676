// qorda-cli as a process on real registries: what it prints, what it reports, how it exits, and
// the workbooks it writes, read back with Debian's openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "mainwin/plug_view.h"
#include "support/folder_snapshot.h"
#include "support/run_process.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

using test::textLines;
const std::string kTestData = QORDA_TESTDATA;
const std::string kPrefixA = kTestData + "/wine/prefix-a";
const std::string kHeader = "\tDisplayName\t!*\tVersion\tPublisher\tLocation\r\n";
const std::string kDetailHeader =
    "\tKey\tDisplayName\t!*\tVersion\tV\tr\tDate\t!M\t!U\t!R\tPublisher\tLocation\tSource\r\n";
const std::string kOcxHeader = "#\tDescription\tRegistered file\tCLS-ID\r\n";
const std::string kOcxDetailHeader = "#\tDescription\tRegistered file\tCLS-ID\tActX\tTypeLib\r\n";

using Result = test::ProcessResult;
std::vector<std::string> lines(const std::string& text) {
    return textLines(text);
}

class Cli : public ::testing::Test {
  protected:
    // The runs see no computers file, no per-user registry and no running instance of the user.
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "QORDA_INSTANCE_DIR"}) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        }
        ::setenv("XDG_CONFIG_HOME", tree.path("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", tree.path("data").c_str(), 1);
        ::setenv("QORDA_INSTANCE_DIR", tree.path("run").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    Result runProgram(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), program);
        return test::runProcess(args);
    }
    Result cli(std::vector<std::string> args, const std::string& registry = kPrefixA) {
        if (!registry.empty()) args.insert(args.begin(), {"--registry", registry});
        return runProgram(QORDA_CLI, args);
    }
    test::TempTree tree{"cli"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Cli, InstalledViewOfAWinePrefix) {
    Result r = cli({"[OpenLocal]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0] + "\r\n", kHeader);
    EXPECT_EQ(rows[1], "1\tHarbor Tools\t\t2.4.1\tHarbor Labs\t");
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
}

TEST_F(Cli, DetailedSortedView) {
    Result r = cli({"[OpenLocal][Detail 1][Sort 2-]"});
    EXPECT_EQ(r.status, 0);
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0] + "\r\n", kDetailHeader);
    EXPECT_EQ(rows[1].rfind("1\t{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}\tHarbor Tools\t", 0), 0u);

    // The registered classes, sorted on their description both ways.
    auto descriptions = [](const std::vector<std::string>& rows) {
        std::vector<std::string> d;
        for (size_t i = 1; i < rows.size(); ++i) d.push_back(test::tabFields(rows[i]).at(1));
        return d;
    };
    r = cli({"[OpenOCX][Detail 1][Sort 1-]"});
    const auto down = lines(r.out);
    ASSERT_GE(down.size(), 50u);
    EXPECT_EQ(down[0] + "\r\n", kOcxDetailHeader);
    r = cli({"[OpenOCX][Detail 1][Sort 1]"});
    const auto up = lines(r.out);
    std::vector<std::string> ascending = descriptions(up), descending = descriptions(down);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    std::sort(descending.begin(), descending.end());
    EXPECT_EQ(ascending, descending);
}

TEST_F(Cli, RegisteredControlsOfAHiveFolder) {
    Result r = cli({"[OpenOCX][Detail 1]"}, kTestData + "/hives/aiowinreg-nt4");
    EXPECT_EQ(r.status, 0);
    const auto rows = lines(r.out);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0] + "\r\n", kOcxDetailHeader);
    EXPECT_EQ(rows[1].rfind("1\t", 0), 0u);
}

TEST_F(Cli, ViewingLeavesEveryFileOfTheRegistryAsItWas) {
    for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
        tree.copy(kPrefixA + "/" + f, std::string("wine/") + f);
    for (const char* f : {"SOFTWARE", "SYSTEM"})
        tree.copy(kTestData + "/hives/aiowinreg-nt4/" + f, std::string("hives/") + f);
    tree.copy(kTestData + "/hives/regipy/NTUSER.DAT", "hives/NTUSER.DAT");
    for (const char* location : {"wine", "hives"}) {
        SCOPED_TRACE(location);
        const std::string registry = tree.path(location);
        const auto before = test::folderSnapshot(registry);
        for (const std::string& argument : {std::string("[OpenLocal][Detail 1][Sort 1-][Transpose]"),
                                            std::string("[OpenOCX][Detail 1]"), registry}) {
            for (bool readOnly : {false, true}) {
                std::vector<std::string> args = {argument};
                if (readOnly) args.insert(args.begin(), "--read-only");
                const Result r = cli(args, registry);
                EXPECT_EQ(r.status, 0) << argument << "\n" << r.err;
                EXPECT_FALSE(lines(r.out).empty()) << argument;  // the header at least
            }
        }
        EXPECT_EQ(test::folderSnapshot(registry), before);
    }
    // qorda-cli keeps no placement: not even its own settings change.
    EXPECT_TRUE(test::folderSnapshot(tree.path("data")).count("qorda/settings.reg") == 0);
}

TEST_F(Cli, MatchListFromAColumn) {
    // Taken from DisplayName, the list marks the product in the next view's match column.
    Result before = cli({"[OpenLocal]"});
    Result r = cli({"[OpenLocal][SetMatch 1][OpenLocal]"});
    EXPECT_EQ(r.status, 0);
    const auto rows = lines(r.out), old = lines(before.out);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1], "1\tHarbor Tools\t\t2.4.1\tHarbor Labs\t");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "1\tHarbor Tools\t *\t2.4.1\tHarbor Labs\t");
}

TEST_F(Cli, Transpose) {
    // Before the main window has loaded there is no view to transpose: the default view shows.
    Result none = cli({"[Transpose]"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(lines(none.out).at(0) + "\r\n", kHeader);

    Result r = cli({"[OpenLocal][Transpose]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"\t1", "DisplayName\tHarbor Tools", "!*\t", "Version\t2.4.1",
                                        "Publisher\tHarbor Labs", "Location\t"}));
}

TEST_F(Cli, CloseTwice) {
    // The main window loads with the first command's mode: its own first view is a registered
    // controls view too. Of three views two close; the Installed view is the one left.
    Result r = cli({"[OpenLocal][OpenOCX][OpenOCX][Close][Close]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kHeader);
    r = cli({"[OpenOCX][Close][Close]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");  // no view left
    // The main window's first view is filled only once it is used; left as the active one, it
    // is printed as the view it would have been from the start.
    r = cli({"[OpenOCX][Close]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, cli({"[OpenOCX]"}).out);
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kOcxHeader);
    r = cli({"[OpenLocal pc-none][Close][Detail 1]"});
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kDetailHeader);
}

TEST_F(Cli, MissingFileRefusesTheStringButTheRestRuns) {
    Result r = cli({"[open \"" + tree.path("no such.ini") + "\"][OpenOCX]"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kOcxHeader);
    EXPECT_EQ(r.err, "");

    // A file argument that does not exist is reported; the default view opens instead.
    r = cli({tree.path("absent.ini")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Could not open " + tree.path("absent.ini") + "\n");
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kHeader);
}

TEST_F(Cli, FilesAndFolders) {
    const std::string ini =
        tree.file("my setup.ini", "[Setup]\nVersion=1\nName=Tools\n[Files]\nversion=2\nExtra=\n");
    Result r = cli({"\"" + ini + "\""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"\tVersion\tName\tExtra", "Setup\t1\tTools\t", "Files\t2\t\t-"}));

    r = cli({std::string(QORDA_SOURCE_DIR) + "/bench/services.qrd"}, kTestData + "/hives/regipy");
    EXPECT_EQ(r.status, 0);
    const auto services = lines(r.out);
    ASSERT_GT(services.size(), 400u);
    EXPECT_EQ(services[0], "\tKey\tDisplayName\tImagePath\tStart\tType\tDescription");

    const std::string folder = tree.folder("drop");
    tree.copy(kTestData + "/msi/quill-editor-0.9.msi", "drop/quill-editor-0.9.msi");
    tree.copy(kTestData + "/msi/harbor-tools-2.4.1-x64.msi", "drop/sub/harbor-tools-2.4.1-x64.msi");
    r = cli({folder});
    EXPECT_EQ(r.status, 0);
    const auto files = lines(r.out);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(r.out.find("quill-editor-0.9.msi"), std::string::npos);
    EXPECT_NE(r.out.find("harbor-tools-2.4.1-x64.msi"), std::string::npos);
    // A relative folder, with a final "/", lists the same.
    const std::string relative = std::filesystem::relative(folder).string() + "/";
    ASSERT_NE(relative[0], '/');
    EXPECT_EQ(cli({relative}).out, r.out);
}

TEST_F(Cli, OutExcelWritesWorkbooksThatReadBack) {
    const std::string dir = tree.path("books");
    Result r = cli({"--excel-dir", dir, "[OpenLocal][Detail 1][OutExcel][OpenOCX][OutExcel]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(std::filesystem::exists(dir + "/Gridlane1.xlsx"));
    ASSERT_TRUE(std::filesystem::exists(dir + "/Gridlane2.xlsx"));
    const std::string script = tree.file("read.py", R"(import sys, openpyxl
for path in sys.argv[1:]:
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    print(book.sheetnames[0], sheet.max_row, sheet.max_column)
    for row in sheet.iter_rows(min_row=1, max_row=2, values_only=True):
        print("|".join("%s:%s" % (type(v).__name__, v) for v in row))
)");
    Result py = runProgram("/usr/bin/python3", {script, dir + "/Gridlane1.xlsx", dir + "/Gridlane2.xlsx"});
    ASSERT_EQ(py.status, 0) << py.err;
    const auto out = py.out;
    std::vector<std::string> got;
    std::istringstream s(out);
    for (std::string l; std::getline(s, l);) got.push_back(l);
    ASSERT_EQ(got.size(), 6u) << out;
    EXPECT_EQ(got[0], "Gridlane1 2 14");
    // Row 1 the header row; column A the row numbers, stored as numbers; versions stay texts.
    EXPECT_EQ(got[1].rfind("NoneType:None|str:Key|str:DisplayName|str:!*|str:Version|", 0), 0u) << got[1];
    EXPECT_EQ(got[2].rfind("int:1|str:{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}|str:Harbor "
                           "Tools|NoneType:None|str:2.4.1|int:2|int:4|",
                           0),
              0u)
        << got[2];
    EXPECT_EQ(got[3].rfind("Gridlane2 ", 0), 0u) << got[3];
    EXPECT_EQ(got[4], "str:#|str:Description|str:Registered file|str:CLS-ID|str:ActX|str:TypeLib");
    EXPECT_EQ(got[5].rfind("int:1|str:", 0), 0u);

    // The active view is printed as well.
    EXPECT_EQ(lines(r.out).at(0) + "\r\n", kOcxDetailHeader);
}

TEST_F(Cli, MessagesGoToStandardErrorOnOneLine) {
    Result r = cli({"[Detail ?]"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");  // the program ended with the help text
    ASSERT_EQ(r.err.find('\n'), r.err.size() - 1);
    std::string expected = PlugView::helpText();
    std::string shown;
    for (char c : expected) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    EXPECT_EQ(r.err, shown + "\n");
}

TEST_F(Cli, HelpSwitchesAndUsage) {
    for (const char* s : {"/?", "-", "?", "-?", "/", " /?"}) {
        Result r = cli({s});
        EXPECT_EQ(r.status, 0) << s;
        EXPECT_EQ(r.out, PlugView::helpText()) << s;
        EXPECT_EQ(r.err, "") << s;
    }
    const std::vector<std::vector<std::string>> usageErrors = {
        {},
        {"--registry"},
        {"--answer", "maybe", "[OpenLocal]"},
        {"--frobnicate", "[OpenLocal]"},
        {"[OpenLocal]", "[OpenOCX]"},
        {"--input"},
        {"--excel-dir"},
        {"--send"},
    };
    for (const auto& args : usageErrors) {
        Result r = cli(args, "");
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: qorda-cli"), std::string::npos);
    }
}

TEST_F(Cli, ScriptedAnswersAndTheChannel) {
    // The data variable's prompt takes the next --input.
    const std::string qrd =
        tree.file("var.qrd",
                  "[Main]\nXKey=HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\%%\n"
                  "ColsOrder=01\nColsOrderD=01\nColumn0=200,<key>,Key,,\nColumn1=200,DisplayName,Name,,\n");
    Result r = cli({"--input", "Uninstall", qrd});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("1\t{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}\tHarbor Tools"), std::string::npos)
        << r.out;

    // No running instance: --send says so and opens nothing.
    r = cli({"--send", "[OpenLocal]"}, "");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace qorda
