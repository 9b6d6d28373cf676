// Where "Open custom view" starts: among the example views beside the program while the folder
// of the custom view dialogs holds no view of the user's own, else in that folder.
#include <gtest/gtest.h>

#include <unistd.h>
#include <optional>

#include <filesystem>

#include "mainwin/plug_view.h"
#include "platform/files/program_data.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_test_support.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;

class OpenCustomView : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(test::testdata(std::string("wine/prefix-a/") + f), std::string("prefix/") + f);
        registry.emplace("QORDA_REGISTRY", tree.path("prefix"));
        old_ = fs::current_path();
        fs::current_path(tree.folder("work"));  // the dialogs' folder when the main window loads
    }
    void TearDown() override { fs::current_path(old_); }
    test::TempTree tree{"open_view"};
    ScriptedUiHost ui;
    // The local computer of every main window a test makes.
    std::optional<testing::ScopedEnv> registry;
    fs::path old_;
};

TEST_F(OpenCustomView, StartsAmongTheExamplesUntilTheFolderHoldsAView) {
    const std::string examples = programDataFolder("views");
    ASSERT_FALSE(examples.empty());
    ASSERT_TRUE(fs::is_regular_file(fs::path(examples) / "services.qrd"));
    const std::string work = fs::current_path().string();

    PlugView pm(ui);
    pm.Load();
    ASSERT_EQ(pm.state().Savedir, work);
    ui.queueFile(std::nullopt);  // Cancel: nothing opens, nothing moves
    pm.openCustomView();
    ASSERT_EQ(ui.fileRequests().size(), 1u);
    EXPECT_EQ(ui.fileRequests()[0].title, "Open custom view");
    EXPECT_EQ(ui.fileRequests()[0].startFolder, examples);
    EXPECT_EQ(pm.state().Savedir, work);

    // An example chosen there opens, and the dialogs follow it.
    const size_t before = pm.views().size();
    ui.queueFile(examples + "/app-paths.qrd");
    pm.openCustomView();
    ASSERT_EQ(pm.views().size(), before + 1);
    EXPECT_EQ(pm.activeView()->customViewFile(), examples + "/app-paths.qrd");
    EXPECT_EQ(pm.state().Savedir, examples);

    // A view of the user's own in the folder (any letter case of the extension): it starts there.
    tree.file("work/Mine.QRD", "[Main]\n");
    PlugView again(ui);
    again.Load();
    ui.queueFile(std::nullopt);
    again.openCustomView();
    EXPECT_EQ(ui.fileRequests().back().startFolder, work);
}

}  // namespace
}  // namespace qorda
