// The start-up in this process (no hand-over): the forms of the argument, and what "exit" and a
// help request do to the main window, on a copy of prefix-a as the local computer.
#include <gtest/gtest.h>

#include <optional>

#include "engine/match_list.h"
#include "mainwin/startup.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

const std::string kPrefixA = std::string(QORDA_TESTDATA) + "/wine/prefix-a";
const std::string kInstalled = "Installed view - Local - v6.1.7601";

class StartUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(kPrefixA + "/" + f, std::string("prefix/") + f);
        registry.emplace("QORDA_REGISTRY", tree.path("prefix"));
    }
    test::TempTree tree{"startup"};
    // The local computer of every main window a test makes.
    std::optional<testing::ScopedEnv> registry;
};

TEST_F(StartUpTest, FormsOfTheArgument) {
    const std::string ini = tree.file("with blank.ini", "[Setup]\nVersion=1\n");
    const std::string folder = tree.folder("installers");
    struct Case {
        std::string argument;
        StartResult result;
        int16_t cancel;
        std::vector<std::string> captions;  // of the views, in creation order
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"", StartResult::ShowMain, 0, {kInstalled}, {}},
        {"  \"\"", StartResult::ShowMain, 0, {kInstalled}, {}},  // two quotes alone count as empty
        {"\"" + ini + "\"", StartResult::ShowMain, 0, {"Table view of " + ini}, {}},
        {ini, StartResult::ShowMain, 0, {"Table view of " + ini}, {}},
        {tree.path("gone.ini"),
         StartResult::ShowMain,
         0,
         {kInstalled},
         {"Could not open " + tree.path("gone.ini")}},
        // A folder opens as its contents view in place of the first view, also when handed over.
        {folder + "/", StartResult::ShowMain, 0, {"Contents view of " + folder}, {}},
        // (The load's own view then takes the folder mode the command left, as after an "open" of
        // a custom view, without a folder of its own.)
        {"[open \"" + folder + "\"]",
         StartResult::ShowMain,
         0,
         {"Contents view of " + folder, "Contents view of "},
         {}},
        // Commands run before the load; the load then opens its own view in the mode they left.
        {"[OpenLocal]", StartResult::ShowMain, 0, {kInstalled, kInstalled}, {}},
        {"[OpenOCX]", StartResult::ShowMain, 0, {"Registered controls", "Registered controls"}, {}},
        {"[openini " + ini + "]",
         StartResult::ShowMain,
         0,
         {"Table view of " + ini, "Table view of " + ini},
         {}},
        {"[open " + tree.path("gone.ini") + "]", StartResult::ShowMain, 1, {kInstalled}, {}},
        {"[OpenLocal][Exit]", StartResult::Ended, 0, {}, {}},
        {"[Detail ?]", StartResult::Ended, 0, {}, {PlugView::helpText()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ScriptedUiHost ui;
        PlugView main(ui);
        main.setPersistPlacement(false);
        const StartOutcome out = StartUp(main, c.argument, StartUpOptions{false});
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.cancel, c.cancel);
        std::vector<std::string> captions;
        for (const KSForm* v : main.views()) captions.push_back(v->caption());
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(ui.messages(), c.messages);
        EXPECT_EQ(main.closed(), c.result == StartResult::Ended);
    }
}

TEST_F(StartUpTest, ExitWritesThePlacementOnce) {
    ScriptedUiHost ui;
    PlugView main(ui);
    EXPECT_EQ(StartUp(main, "[OpenLocal][Exit][OpenOCX]", StartUpOptions{false}).result, StartResult::Ended);
    EXPECT_TRUE(main.closed());
    EXPECT_TRUE(main.views().empty());
    const std::string design = std::to_string(kDesignWidth) + '\0' + std::to_string(kDesignHeight) + '\0';
    EXPECT_EQ(storedPlacement(), std::string("0\0"
                                             "0\0",
                                             4) +
                                     design);
}

}  // namespace
}  // namespace qorda
