// Launching from the properties dialog, recorded by the scripted host: Windows command lines
// under Wine in the local prefix, desktop entries by their Exec rules, and the file manager.
#include <gtest/gtest.h>

#include "fileprops/file_prop_fixture.h"
#include "platform/process/file_manager.h"
#include "platform/process/wine.h"
#include "support/desktop_tree.h"
#include "support/session_bus.h"

namespace qorda {
namespace {

using Texts = std::vector<std::string>;
using test::CountingDialog;
using test::FilePropFixture;

class LaunchTest : public FilePropFixture {
  protected:
    void SetUp() override {
        FilePropFixture::SetUp();
        cFile("data/report.abc");
        cFile("data/b.two");
        dialog_.ShowFile("C:\\data\\report.abc");
        ASSERT_TRUE(dialog_.visible());
    }
    // The arguments after Wine's loader of the one program started; empty when none (or more).
    Texts launchedWindowsArgs() {
        if (ui_.started().size() != 1) return {};
        const SpawnRequest& r = ui_.started()[0];
        EXPECT_EQ(r.argv[0], wineProgram());
        EXPECT_NE(std::find(r.setEnv.begin(), r.setEnv.end(), "WINEPREFIX=" + tree_.root()), r.setEnv.end());
        EXPECT_FALSE(r.wait);
        return Texts(r.argv.begin() + 1, r.argv.end());
    }
    CountingDialog dialog_{ui_, computers_};
};

TEST_F(LaunchTest, TheRegisteredCommandRunsUnderWineInTheLocalPrefix) {
    ASSERT_FALSE(wineProgram().empty()) << "wine64 is installed by scripts/setup";
    dialog_.List2DblClick(1);  // open
    EXPECT_EQ(launchedWindowsArgs(), (Texts{"C:\\Program Files\\Abc\\abc.exe", "C:\\data\\report.abc"}));
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(LaunchTest, CommandLinesAreSplitByWindowsRulesAfterTheirVariables) {
    const struct {
        std::string command;
        Texts args;
    } cases[] = {
        {"\"C:\\Program Files\\App\\app.exe\"   /x \"a b\" c  ",
         {"C:\\Program Files\\App\\app.exe", "/x", "a b", "c"}},
        {"notepad.exe C:\\a.txt", {"notepad.exe", "C:\\a.txt"}},
        {"notepad.exe", {"notepad.exe"}},
        {"  notepad.exe  ", {"notepad.exe"}},
        {"%SystemRoot%\\notepad.exe C:\\a.txt", {"C:\\windows\\notepad.exe", "C:\\a.txt"}},
        {"%COMSPEC% /c dir", {"C:\\windows\\system32\\cmd.exe", "/c", "dir"}},  // expanded twice
        {"%QORDA_NO_SUCH_VARIABLE%x.exe", {"x.exe"}},
        {"C:\\x.exe \"C:\\f.txt\" %*", {"C:\\x.exe", "C:\\f.txt"}},
        {"app.exe a\\\"b \"c\"\"d\" \"e\\\\\" f\\\\g", {"app.exe", "a\"b", "c\"d", "e\\", "f\\\\g"}},
        {"app.exe $(rm -rf ~) `id` ;|&", {"app.exe", "$(rm", "-rf", "~)", "`id`", ";|&"}},
        // Unbalanced quotes: the program runs to the end, or the last argument does.
        {"\"C:\\a b\\x.exe", {"C:\\a b\\x.exe"}},
        {"x.exe \"open end", {"x.exe", "open end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ui_.forgetStarted();
        dialog_.setCommandLine(c.command);
        dialog_.txtCmdEnter();
        EXPECT_EQ(launchedWindowsArgs(), c.args);
    }
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(LaunchTest, WhatCannotBeLaunchedSaysWhyAndStartsNothing) {
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"", "There is no command line to launch."},
        {"   ", "There is no command line to launch."},
        {"\xC2\xAC", "No command is registered for print."},
        {"?", "No command is registered for print."},
        {"\"\" x", "There is no program in the command line \"\" x."},
        {"app.exe " + std::string(100000, 'a'),
         "The command line is longer than the 32767 characters Windows allows; nothing was started."},
    };
    for (const auto& c : cases) {
        ui_.forgetShown();
        dialog_.setCommandLine(c.command);
        dialog_.LaunchCmd(1);
        EXPECT_EQ(ui_.messages(), (Texts{c.message})) << c.command.substr(0, 20);
    }
    CountingDialog runas(ui_, computers_);
    runas.ShowFile("C:\\data\\b.two");
    ui_.forgetShown();
    runas.List2DblClick(1);
    EXPECT_EQ(runas.selectedVerb(), "runas");
    EXPECT_EQ(
        ui_.messages(),
        (Texts{"Running a program as another user is not available here; C:\\data\\b.two was not started."}));
    EXPECT_TRUE(ui_.started().empty());
}

TEST_F(LaunchTest, ExplorerAndPropertiesAskTheFileManager) {
    dialog_.LaunchCmd(2);
    dialog_.LaunchCmd(0);
    CountingDialog folder(ui_, computers_);
    folder.ShowFile("C:\\data\\sub\\");
    folder.LaunchCmd(2);
    const std::string file = "file://" + tree_.root() + "/drive_c/data/report.abc";
    const std::string sub = "file://" + tree_.root() + "/drive_c/data/sub";
    using Call = std::pair<FileManagerMethod, Texts>;
    EXPECT_EQ(ui_.fileManagerCalls(), (std::vector<Call>{{FileManagerMethod::ShowItems, {file}},
                                                         {FileManagerMethod::ShowItemProperties, {file}},
                                                         {FileManagerMethod::ShowFolders, {sub}}}));
    EXPECT_TRUE(ui_.messages().empty());

    // Without a file manager Explorer falls back to the desktop's opener of the folder; the
    // properties window has no stand-in.
    for (int i = 0; i < 3; ++i) ui_.queueFileManagerAnswer({false, "no file manager"});
    ui_.setOpenSucceeds(true);
    dialog_.LaunchCmd(2);
    EXPECT_EQ(ui_.opened(), (Texts{tree_.root() + "/drive_c/data"}));
    EXPECT_TRUE(ui_.messages().empty());
    ui_.setOpenSucceeds(false);
    dialog_.LaunchCmd(2);
    dialog_.LaunchCmd(0);
    EXPECT_EQ(
        ui_.messages(),
        (Texts{"No file manager answers on the session bus, so no window of C:\\data\\report.abc can be "
               "shown.\nno file manager",
               "No file manager answers on the session bus, so the properties window of "
               "C:\\data\\report.abc can be shown.\nno file manager"}));

    // A path that is gone by now.
    ui_.forgetShown();
    std::filesystem::remove(tree_.path("drive_c/data/report.abc"));
    dialog_.LaunchCmd(2);
    EXPECT_EQ(ui_.messages(), (Texts{"File: C:\\data\\report.abc\ncould not be found"}));
    EXPECT_EQ(ui_.fileManagerCalls().size(), 6u);
}

TEST_F(LaunchTest, ExplorerAndPropertiesReachARealFileManagerOverTheBus) {
    test::SessionBus bus;
    ASSERT_TRUE(bus.up());
    ui_.setRunPrograms(true);
    dialog_.LaunchCmd(0);  // no file manager yet
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_NE(ui_.messages()[0].find("org.freedesktop.FileManager1"), std::string::npos) << ui_.messages()[0];
    ASSERT_TRUE(bus.startFileManager());
    dialog_.LaunchCmd(2);
    dialog_.LaunchCmd(0);
    const std::string file = fileUri(tree_.root() + "/drive_c/data/report.abc");
    EXPECT_EQ(bus.calls(), (std::vector<Texts>{{"ShowItems", "", file}, {"ShowItemProperties", "", file}}));
    EXPECT_EQ(ui_.messages().size(), 1u);
}

}  // namespace
}  // namespace qorda

namespace qorda {
namespace {

using test::FilePropFixture;

TEST_F(FilePropFixture, ANativeFileTheRegistryDoesNotKnowTakesTheDesktopsAssociation) {
    test::DesktopTree desktop;
    const std::string file = desktop.file("home/my notes.qtest");
    test::CountingDialog d(ui_, computers_);
    d.ShowFile(file);
    EXPECT_EQ(d.shellActions(), (std::vector<std::string>{"open"}));
    EXPECT_TRUE(d.programs().empty());
    EXPECT_EQ(d.commandLine(), "\"/opt/Qorda Viewer/view\" --name=%c %f");
    EXPECT_EQ(d.commandKind(), CommandKind::Desktop);
    d.LaunchCmd(1);
    ASSERT_EQ(ui_.started().size(), 1u);
    EXPECT_EQ(ui_.started()[0].argv,
              (std::vector<std::string>{"/opt/Qorda Viewer/view", "--name=Qorda Viewer", file}));
    EXPECT_TRUE(ui_.started()[0].setEnv.empty());

    // A typed command keeps the kind; one that cannot be read starts nothing.
    d.setCommandLine("view \"unclosed %f");
    d.LaunchCmd(1);
    EXPECT_EQ(ui_.started().size(), 1u);
    EXPECT_EQ(ui_.messages(), (std::vector<std::string>{"The command line cannot be read (an unclosed quote, "
                                                        "a bad escape, or no program): view \"unclosed %f"}));

    // A Windows path, and a native file whose type the registry knows, keep the registry's answer.
    cFile("data/x.qtest");
    d.ShowFile("C:\\data\\x.qtest");
    EXPECT_TRUE(d.shellActions().empty());
    d.ShowFile(desktop.file("home/known.abc"));
    EXPECT_EQ(d.shellActions(), (std::vector<std::string>{"print", "open", "edit"}));
    EXPECT_EQ(d.commandKind(), CommandKind::Windows);
}

TEST_F(FilePropFixture, ADesktopEntryNamingAMissingProgramSaysSo) {
    test::DesktopTree desktop;
    ui_.setRunPrograms(true);
    test::CountingDialog d(ui_, computers_);
    d.ShowFile(desktop.file("home/x.QCS"));
    ASSERT_EQ(d.commandLine(), "qorda-no-such-program %f");
    d.LaunchCmd(1);
    EXPECT_EQ(ui_.messages(),
              (std::vector<std::string>{
                  "Could not start qorda-no-such-program:\nProgram not found: qorda-no-such-program"}));
}

}  // namespace
}  // namespace qorda
