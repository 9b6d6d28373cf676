// The properties dialog on a copy of prefix-a: the verbs Wine's own registry registers, and
// launching under Wine in that prefix. Its system32 links to Wine's modules, so no wineboot runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fileprops/frm_file_prop.h"
#include "platform/process/wine.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const char* const kModuleDirs[] = {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
                                   "/usr/lib64/wine/x86_64-windows", "/usr/local/lib/wine/x86_64-windows"};

class PropsOnPrefixA : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree_.copy(test::testdata(std::string("wine/prefix-a/") + f), f);
        tree_.copy(test::testdata("wine/prefix-a/drive_c"), "drive_c");
        tree_.copy(test::testdata("pe/wine64/notepad.exe"), "drive_c/windows/notepad.exe");
        tree_.file(".update-timestamp", "disable\n");
        computers_.setLocalRegistryLocation(tree_.root());
    }
    void TearDown() override {
        if (wineUsed_) {
            // Ends the prefix's programs, then waits for the server, which saves the registry as it goes.
            for (const char* option : {"-k", "-w"}) {
                SpawnRequest r = wineRequest(tree_.root(), wineserver(), {option});
                r.argv.erase(r.argv.begin());
                r.wait = true;
                spawnProgram(r);
            }
        }
    }
    static std::string wineserver() {
        const std::string wine = wineProgram();
        return wine.empty() ? std::string() : (fs::path(wine).parent_path() / "wineserver").string();
    }
    // Links system32 to Wine's own modules; false when Wine is not installed.
    bool linkWineModules() {
        for (const char* dir : kModuleDirs) {
            if (!fs::exists(dir)) continue;
            const fs::path system32 = tree_.path("drive_c/windows/system32");
            fs::create_directories(system32);
            for (const auto& e : fs::directory_iterator(dir))
                if (!fs::exists(system32 / e.path().filename()))
                    fs::create_symlink(e.path(), system32 / e.path().filename());
            wineUsed_ = true;
            return !wineProgram().empty() && fs::exists(wineserver());
        }
        return false;
    }

    test::TempTree tree_{"prefixa"};
    ScriptedUiHost ui_;
    Computers computers_;
    bool wineUsed_ = false;
};

TEST_F(PropsOnPrefixA, TheVerbsWinesRegistryRegisters) {
    // Wine's registry knows the type of .ini files, and txtfile without a .txt key; a .txt key in
    // the user's classes, as Windows has it, brings txtfile's verbs.
    SetRegValue(computers_, HKEY_CURRENT_USER, "Software\\Classes\\.txt", "", "txtfile", REG_SZ);
    tree_.file("drive_c/readme.txt", "hello\r\n");
    const struct {
        std::string path, caption;
        Texts actions;
        std::string command;
    } cases[] = {
        {"C:\\windows\\system.ini",
         "File properties",
         {"open", "print"},
         "\"C:\\windows\\system32\\notepad.exe\" \"C:\\windows\\system.ini\""},
        {"C:\\readme.txt",
         "File properties",
         {"open", "print"},
         "\"C:\\windows\\system32\\notepad.exe\" \"C:\\readme.txt\""},
        {"C:\\windows\\notepad.exe", "File properties", {}, ""},
        {tree_.path("drive_c/windows/win.ini"),
         "File properties",
         {"open", "print"},
         "\"C:\\windows\\system32\\notepad.exe\" \"C:\\windows\\win.ini\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        frmFileProp d(ui_, computers_);
        d.ShowFile(c.path);
        ASSERT_TRUE(d.visible());
        EXPECT_EQ(d.caption(), c.caption);
        EXPECT_EQ(d.shellActions(), c.actions);
        EXPECT_TRUE(d.programs().empty());
        EXPECT_EQ(d.commandLine(), c.command);
    }
    frmFileProp notepad(ui_, computers_);
    notepad.ShowFile("C:\\windows\\notepad.exe");
    EXPECT_EQ(notepad.propertyText(3),
              std::to_string(fs::file_size(tree_.path("drive_c/windows/notepad.exe"))));
    frmFileProp folder(ui_, computers_);
    folder.ShowFile("C:\\windows\\");
    EXPECT_EQ(folder.caption(), "Folder properties");
    EXPECT_EQ(folder.propertyText(4), " $10");
    EXPECT_EQ(folder.shellKey(), "hkcr\\Folder\\Shell");
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(PropsOnPrefixA, LaunchRunsWindowsProgramsUnderWineInThePrefix) {
    ASSERT_TRUE(linkWineModules()) << "wine64 is installed by scripts/setup";
    ui_.setRunPrograms(true);
    SetRegValue(computers_, HKEY_CURRENT_USER, "Software\\Classes\\.txt", "", "txtfile", REG_SZ);
    tree_.file("drive_c/readme.txt", "hello\r\n");
    frmFileProp d(ui_, computers_);
    d.ShowFile("C:\\readme.txt");
    ASSERT_EQ(d.shellActions(), (Texts{"open", "print"}));

    // A console program of Wine's writes a marker file through the command line typed; once it
    // has, the prefix's wineserver runs.
    d.setCommandLine("cmd.exe /c echo launched> C:\\marker.txt");
    d.LaunchCmd(1);
    ASSERT_EQ(ui_.started().size(), 1u);
    const std::string marker = tree_.path("drive_c/marker.txt");
    std::string text;
    for (int i = 0; i < 1200 && text.find("launched") == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        text = test::readFile(marker);
    }
    EXPECT_NE(text.find("launched"), std::string::npos);
    // Then Wine's notepad starts for the text file's open verb; the test ends it.
    d.List2DblClick(0);
    ASSERT_EQ(ui_.started().size(), 2u);
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(ui_.started()[1].argv,
              (Texts{wineProgram(), "C:\\windows\\system32\\notepad.exe", "C:\\readme.txt"}));
    ASSERT_EQ(ui_.startedPids().size(), 2u);
    const pid_t notepad = ui_.startedPids()[1];
    EXPECT_GT(notepad, 0);
    EXPECT_EQ(::kill(notepad, 0), 0);  // running (or ended and not yet reaped)
    ::kill(notepad, SIGTERM);

    EXPECT_TRUE(ui_.messages().empty());
}

}  // namespace
}  // namespace qorda
