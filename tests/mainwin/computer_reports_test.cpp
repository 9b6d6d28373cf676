// Why a computer cannot be read, and what is known about its data, reach the user once per
// computer: through the main window logic in the desktop program, and as lines on standard error
// with exit status 1 in qorda-cli.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/run_process.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda {
namespace {

using test::testdata;

class ComputerReportsTest : public ::testing::Test {
  protected:
    test::TempTree tree{"reports"};
    ScriptedUiHost ui;
};

TEST_F(ComputerReportsTest, AnUnreadableComputerIsToldOnceHoweverManyViewsReadIt) {
    tree.file("hives/SOFTWARE", "");
    PlugView main(ui);
    main.context().computers().setLocalRegistryLocation(tree.path("hives"));
    main.setPersistPlacement(false);
    int16_t cancel = 0;
    main.MDIForm_LinkExecute("[OpenLocal][OpenOcx][OpenLocal]", cancel);
    main.refresh();
    const std::string why =
        "The hive file \"" + tree.path("hives/SOFTWARE") + "\" cannot be read: the file is empty.";
    EXPECT_EQ(ui.facts(), std::vector<std::string>{why});
    EXPECT_TRUE(ui.messages().empty());  // no question or message box of its own
    EXPECT_TRUE(main.unreadableComputerTold());
}

TEST_F(ComputerReportsTest, ANewFactIsToldWhenItAppearsAndAReadableComputerCountsAsRead) {
    tree.copy(test::fixture("registry/tiny-prefix"), "prefix");
    PlugView main(ui);
    main.context().computers().setLocalRegistryLocation(tree.path("prefix"));
    main.setPersistPlacement(false);
    int16_t cancel = 0;
    main.MDIForm_LinkExecute("[OpenLocal]", cancel);
    EXPECT_TRUE(ui.facts().empty());
    // A line the reader cannot take: viewing still works, saving would drop it, and the user hears
    // of it at the next refresh, once.
    std::ofstream(tree.path("prefix/system.reg"), std::ios::app) << "this is no registry line\n";
    main.refresh();
    main.refresh();
    ASSERT_EQ(ui.facts().size(), 1u);
    EXPECT_NE(ui.facts()[0].find(tree.path("prefix/system.reg") + ": line "), std::string::npos)
        << ui.facts()[0];
    EXPECT_FALSE(main.unreadableComputerTold());
}

// qorda-cli on each kind of registry that cannot be read (and on a dirty hive, which can): the
// reason on standard error, one line naming the file, and the exit status.
TEST_F(ComputerReportsTest, QordaCliSaysWhyARegistryCannotBeRead) {
    namespace fs = std::filesystem;
    tree.copy(testdata("hives/regipy/corrupted_system_hive"), "damaged/SYSTEM");
    tree.copy(testdata("hives/dfir-win7/NotAHive"), "nothive/SOFTWARE");
    tree.file("empty/SOFTWARE", "");
    tree.copy(testdata("hives/dfir-win10/NTUSER.DAT"),
              "dirty/NTUSER.DAT");  // sequence numbers differ: replayed
    tree.copy(testdata("hives/dfir-win10/ntuser.dat.LOG1"), "dirty/ntuser.dat.LOG1");
    struct Case {
        std::string registry;
        int status;
        std::vector<std::string> said;  // what the one line on standard error holds
    };
    const Case cases[] = {
        {tree.path("damaged"), 1, {"\"" + tree.path("damaged/SYSTEM") + "\" cannot be read: ", "damaged"}},
        {tree.path("nothive"),
         1,
         {"\"" + tree.path("nothive/SOFTWARE") + "\" cannot be read: ", "not a Windows NT Registry hive"}},
        {tree.path("empty"),
         1,
         {"\"" + tree.path("empty/SOFTWARE") + "\" cannot be read: the file is empty"}},
        {"/nonexistent", 1, {"The registry location /nonexistent does not exist"}},
        {tree.path("dirty"),  // which the Installed view does not read: its logs wait
         0,
         {"\"" + tree.path("dirty/NTUSER.DAT") + "\"", "not cleanly closed",
          "applied when it is first read"}},
        {tree.path("holds-nothing"), 1, {tree.path("holds-nothing") + " holds no registry"}},
    };
    fs::create_directory(tree.path("holds-nothing"));
    for (const auto& c : cases) {
        const test::ProcessResult r =
            test::runProcess({QORDA_CLI, "--registry", c.registry, "[OpenLocal]"}, std::chrono::seconds(60));
        EXPECT_EQ(r.status, c.status) << c.registry;
        const auto lines = test::textLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << c.registry << "\n" << r.err;
        for (const auto& part : c.said) EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
        EXPECT_NE(r.out.find("DisplayName"), std::string::npos);  // the table, empty or not, is printed
    }
    // A view that reads the dirty hive recovers it, and says so.
    const std::string user =
        tree.file("user.qrd", "[Main]\nXKey=HKCU\\Software\nColsOrder=0\nColumn0=200,<key>,Key,,\n");
    const test::ProcessResult r =
        test::runProcess({QORDA_CLI, "--registry", tree.path("dirty"), user}, std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0);
    const auto lines = test::textLines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find("\"" + tree.path("dirty/NTUSER.DAT") + "\" was recovered from transaction logs"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(r.out.find("Microsoft"), std::string::npos) << r.out;
}

// A package that crashes the reader: its cells stay empty, one line names it, the other
// packages read as ever.
TEST_F(ComputerReportsTest, QordaCliNamesAPackageThatCouldNotBeReadOnce) {
    std::string bytes = test::readFile(testdata("msi/harbor-tools-2.4.1-x64.msi"));
    bytes[6273] = static_cast<char>(0xCC);  // libmsi crashes on this byte
    tree.file("packages/crash.msi", bytes);
    tree.copy(testdata("msi/quill-editor-0.9.msi"), "packages/quill.msi");
    const test::ProcessResult r =
        test::runProcess({QORDA_CLI, tree.path("packages")}, std::chrono::seconds(60));
    EXPECT_EQ(r.status, 0);
    const auto err = test::textLines(r.err);
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_EQ(err[0].rfind("The package " + tree.path("packages/crash.msi") + " could not be read", 0), 0u)
        << err[0];
    const auto rows = test::textLines(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(test::tabFields(rows[1]),
              (std::vector<std::string>{"1", "crash.msi", "/", "", "", "", "", ""}));
    EXPECT_NE(rows[2].find("Quill Editor installer"), std::string::npos);
}

}  // namespace
}  // namespace qorda
