// The recent files of the program's own file dialogs: kept in its own settings under the common
// dialogs' recent-file keys, offered by the view editor after the local computer's.
#include "editor/recent_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "editor/value_pickers.h"
#include "mainwin/plug_view.h"
#include "platform/registry/own_settings.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"
#include "platform/registry/wine_reg_store.h"
#include "platform/scripted_ui_host.h"
#include "support/folder_snapshot.h"

namespace qorda {
namespace {

using test::testdata;

const std::string kLists = std::string(kComDlgKey) + "\\OpenSaveMRU\\";

std::string ownText(const std::string& key, const std::string& name) {
    const auto v = ownSetting(key, name);
    return v ? v->data.substr(0, v->data.find('\0')) : "(none)";
}

class RecentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(testdata("wine/prefix-a/") + f, std::string("prefix/") + f);
    }
    test::TempTree tree{"recent"};
    testing::ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("data")};
    // The local computer of this test and of the main window it makes.
    testing::ScopedEnv registry{"QORDA_REGISTRY", tree.path("prefix")};
    Computers computers;
};

TEST_F(RecentFiles, ListsKeepTheMostRecentFirstAndReuseTheOldestLetter) {
    recordRecentFile("/home/u/views/a.qrd");
    recordRecentFile("/srv/data/b.INI");
    recordRecentFile("/home/u/views/a.qrd");  // again: moves to the front, keeps its letter
    EXPECT_EQ(ownText(kLists + "qrd", "a"), "/home/u/views/a.qrd");
    EXPECT_EQ(ownText(kLists + "qrd", "MRUList"), "a");
    EXPECT_EQ(ownText(kLists + "ini", "a"), "/srv/data/b.INI");
    EXPECT_EQ(ownText(kLists + "*", "b"), "/srv/data/b.INI");
    EXPECT_EQ(ownText(kLists + "*", "MRUList"), "ab");

    for (int i = 0; i < 25; ++i) recordRecentFile("/f/" + std::to_string(i));  // no extension
    const std::string order = ownText(kLists + "*", "MRUList");
    EXPECT_EQ(order.size(), 26u);
    // All 26 letters in use: the 26th new file took the letter of the least recent one, b.
    EXPECT_EQ(order.front(), 'b');
    EXPECT_EQ(ownText(kLists + "*", "b"), "/f/24");
    EXPECT_EQ(order.back(), 'a');
    EXPECT_EQ(ownText(kLists + "*", "a"), "/home/u/views/a.qrd");
}

TEST_F(RecentFiles, TheEditorOffersTheirFoldersAndTheViewedRegistryStaysAsItWas) {
    const auto before = test::folderSnapshot(tree.path("prefix"));
    SetRegValue(computers, HKEY_CURRENT_USER, kLists + "qrd", "a", "C:\\Views\\x.qrd", REG_SZ);
    const auto afterLocal = test::folderSnapshot(tree.path("prefix"));
    ASSERT_NE(afterLocal, before);  // the local computer's list, as another program left it

    // The program's own file dialog records what was chosen in the own settings only.
    ScriptedUiHost ui;
    ui.queueFile(std::string("/home/u/views/mine.qrd"));
    PlugView pm(ui);
    std::string name, folder;
    EXPECT_EQ(pm.FileDialog(name, "Open custom view", folder, "", "qrd"), "/home/u/views/mine.qrd");
    EXPECT_EQ(test::folderSnapshot(tree.path("prefix")), afterLocal);
    EXPECT_EQ(recentFolders(computers), (std::vector<std::string>{"/home/u/views/", "C:\\Views\\"}));

    // The settings file is the program's own, private to the user, and a registry Wine can read.
    struct stat st {};
    ASSERT_EQ(::stat(ownSettingsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    WineRegStore store(ownSettingsFile());
    EXPECT_TRUE(store.readable());
    EXPECT_TRUE(store.openKey(kLists + "qrd"));
}

}  // namespace
}  // namespace qorda
