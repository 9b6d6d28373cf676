// The "Select view contents" dialog's logic without a display: its defaults, options, the
// computer list, the folder browser, and the view windows it opens through the main window's
// two menu commands.
#include "mainwin/select_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "mainwin/plug_view.h"
#include "platform/registry/registry_test_support.h"
#include "platform/scripted_ui_host.h"

namespace qorda {
namespace {

using test::TempTree;
using testing::ScopedEnv;

// A main window whose dialog is answered by the test.
class ScriptedMain : public PlugView {
  public:
    explicit ScriptedMain(UiHost& ui) : PlugView(ui) { setPersistPlacement(false); }
    std::function<void(SelectForm&)> answer;

  protected:
    void showSelectForm(SelectForm& form) override {
        if (answer) answer(form);
    }
};

// A Wine prefix whose drives are C: (drive_c), H: (a folder, with a file or not) and X: (gone).
class SelectFormTest : public ::testing::Test {
  protected:
    void makePrefix(bool hHoldsAFile) {
        local.reset();
        std::error_code ec;
        std::filesystem::remove_all(tree.path("prefix"), ec);
        std::filesystem::remove_all(tree.path("home-h"), ec);
        tree.copy(test::fixture("registry/tiny-prefix"), "prefix");
        tree.file("prefix/drive_c/Program Files/App/app.exe", "MZ");
        tree.file("home-h/sub/readme.txt", "x");
        if (hHoldsAFile) tree.file("home-h/setup.exe", "MZ");
        tree.link(tree.path("prefix/drive_c"), "prefix/dosdevices/c:");
        tree.link(tree.path("home-h"), "prefix/dosdevices/h:");
        tree.link(tree.path("gone"), "prefix/dosdevices/x:");
        local.emplace("QORDA_REGISTRY", tree.path("prefix"));
    }
    void SetUp() override {
        config.emplace("XDG_CONFIG_HOME", tree.path("config"));
        ssh.emplace("QORDA_SSH_CONFIG", tree.path("ssh_config"));
    }
    TempTree tree{"select"};
    std::optional<ScopedEnv> config, ssh;
    std::optional<ScopedEnv> local;  // the local computer of the main windows made after it
    ScriptedUiHost ui;
};

TEST_F(SelectFormTest, Defaults) {
    struct Case {
        bool hHoldsAFile;
        std::optional<std::string> bldsrv, computername;
        std::string combo1, combo2;
    };
    const std::string host = [] {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        return std::string(name);
    }();
    const Case cases[] = {
        {true, "srv", "DESK-7", "DESK-7", "H:\\"},
        {false, "srv", std::nullopt, host, "\\\\srv\\cd_image"},
        {false, " ", std::nullopt, host, "D:\\install\\packages"},
        {false, std::nullopt, "", host, "D:\\install\\packages"},
    };
    for (const auto& c : cases) {
        makePrefix(c.hHoldsAFile);
        ScopedEnv b("BLDSRV", c.bldsrv), n("Computername", c.computername);
        ScriptedMain main(ui);
        SelectForm form(main);
        form.select(4);
        EXPECT_EQ(form.combo1Text(), c.combo1);
        EXPECT_EQ(form.combo2Text(), c.combo2);
        EXPECT_FALSE(form.browserVisible());
    }
}

TEST_F(SelectFormTest, OnlyTheChosenOptionAndItsBoxShow) {
    makePrefix(false);
    ScriptedMain main(ui);
    SelectForm form(main);
    for (int i : {2, 4, 1, 3}) {
        form.select(i);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(form.optionVisible(k), k == i);
        EXPECT_EQ(form.combo1Visible(), i == 2);
        EXPECT_EQ(form.combo2Visible(), i == 4);
    }
}

TEST_F(SelectFormTest, ComputersFromTheComputersFileThenSsh) {
    tree.file("config/qorda/computers.ini", "[Computers]\nLocal=/x\nlab-pc=/mnt/lab\nbuild=ssh://build\n");
    tree.file("ssh_config",
              "Host *\n  User me\nHost build web-1 *.lab db?\nhost=Web-1 \"quoted\" !bad\n"
              "  HostName 10.0.0.1\nMatch host x\nHostName web-2\n  Host\tmail # the mail host\n");
    std::vector<std::string> list(1001);
    EXPECT_EQ(EnumComputers("", "", list), 5);
    EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.begin() + 6),
              (std::vector<std::string>{"lab-pc", "build", "web-1", "quoted", "mail"}));
    EXPECT_EQ(list[0], "");

    // At most 999 stored, all counted.
    std::string many = "[Computers]\n";
    for (int i = 0; i < 1200; ++i) many += "pc" + std::to_string(i) + "=/x\n";
    tree.file("config/qorda/computers.ini", many);
    EXPECT_EQ(EnumComputers("", "", list), 1204);
    EXPECT_EQ(list[999], "pc998");
    EXPECT_EQ(list[1000], "");

    // The drop-down fills the list once.
    makePrefix(false);
    ScriptedMain main(ui);
    SelectForm form(main);
    form.select(2);
    form.combo1DropDown();
    EXPECT_EQ(form.combo1List().size(), 999u);
    tree.file("config/qorda/computers.ini", "[Computers]\nother=/x\n");
    form.combo1DropDown();
    EXPECT_EQ(form.combo1List().size(), 999u);
}

TEST_F(SelectFormTest, FolderBrowser) {
    makePrefix(true);
    ScriptedMain main(ui);
    SelectForm form(main);
    form.select(4);
    ASSERT_EQ(form.combo2Text(), "H:\\");
    form.combo2DropDown();
    ASSERT_TRUE(form.browserVisible());
    EXPECT_EQ(form.drives()[static_cast<size_t>(form.driveIndex())].label, "H:");
    EXPECT_EQ(form.dirPath(), tree.path("home-h"));
    // The drives: the prefix's letters, then "/" and the home folder.
    std::vector<std::string> labels;
    for (const auto& d : form.drives()) labels.push_back(d.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"C:", "H:", "X:", "/", "~"}));

    // The first Open only takes the folder picked in the browser, as a path on its drive.
    form.dirSelect(tree.path("home-h/sub"));
    form.open();
    EXPECT_FALSE(form.browserVisible());
    EXPECT_EQ(form.combo2Text(), "H:\\sub");
    EXPECT_TRUE(main.views().empty());

    // A network path opens the browser at the root of the current drive; a drive that is not
    // ready leaves it at the text's drive; with nothing picked, Open takes the open folder.
    form.setCombo2Text("\\\\srv\\cd_image");
    form.combo2DropDown();
    EXPECT_EQ(form.dirPath(), tree.path("home-h"));
    form.driveChange(0);
    EXPECT_EQ(form.dirPath(), tree.path("prefix/drive_c"));
    form.setCombo2Text("C:\\Program Files");
    form.driveChange(2);
    EXPECT_EQ(form.dirPath(), tree.path("prefix/drive_c"));
    form.driveChange(3);
    form.dirOpen("/");
    form.open();
    EXPECT_EQ(form.combo2Text(), "/");
}

TEST_F(SelectFormTest, MenuCommandsOpenTheirViews) {
    makePrefix(true);
    tree.file("config/qorda/computers.ini",
              "[Computers]\nlab=" + test::fixture("registry/tiny-prefix") + "\n");
    ScriptedMain main(ui);
    main.Load();
    std::string typed;
    int opened = 0;
    main.answer = [&](SelectForm& form) {
        if (!typed.empty()) form.setCombo1Text(typed);
        form.open();
        ++opened;
    };

    // "List installs on &Path ...": the contents view of the folder in the box.
    const size_t before = main.views().size();  // the main window's load opens one
    main.listInstallsOnPath();
    ASSERT_EQ(main.views().size(), before + 1);
    KSForm* contents = main.activeView();
    EXPECT_EQ(contents->kind(), ViewKind::FolderContents);
    EXPECT_EQ(contents->caption().rfind("Contents view of ", 0), 0u) << contents->caption();
    EXPECT_GT(contents->grid().Rows(), 1);  // H: holds setup.exe

    // "Co&nnect to Computer ...": while a registered controls view is active, that computer's
    // registered controls; while a custom view is active, the same custom view file.
    main.openRegisteredControls();
    typed = "lab";
    main.connectToComputer();
    EXPECT_EQ(main.activeView()->computer(), "lab");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::RegisteredControls);
    EXPECT_GT(main.activeView()->grid().Rows(), 1);
    main.openCustomViewFile(test::fixture("model/twips_widths.qrd"));
    main.connectToComputer();
    EXPECT_EQ(main.activeView()->computer(), "lab");
    EXPECT_EQ(main.activeView()->kind(), ViewKind::CustomViewFile);
    EXPECT_EQ(main.activeView()->customViewFile(), test::fixture("model/twips_widths.qrd"));
    EXPECT_EQ(opened, 3);
}

TEST_F(SelectFormTest, OpenKeepsTheTextsCancelForgetsThem) {
    makePrefix(false);
    ScriptedMain main(ui);
    main.Load();
    const size_t before = main.views().size();
    std::vector<std::string> seen;
    bool cancel = false;
    main.answer = [&](SelectForm& form) {
        seen.push_back(form.combo2Text());
        form.setCombo2Text(tree.path("home-h"));
        if (cancel)
            form.cancel();
        else
            form.open();
    };
    main.listInstallsOnPath();
    main.listInstallsOnPath();  // the last use's text
    cancel = true;
    main.listInstallsOnPath();
    main.listInstallsOnPath();  // from the defaults again
    EXPECT_EQ(seen, (std::vector<std::string>{"D:\\install\\packages", tree.path("home-h"),
                                              tree.path("home-h"), "D:\\install\\packages"}));
    EXPECT_EQ(main.views().size(), before + 2);

    // Without a display no one answers: nothing opens.
    main.answer = nullptr;
    main.connectToComputer();
    EXPECT_EQ(main.views().size(), before + 2);
}

}  // namespace
}  // namespace qorda
