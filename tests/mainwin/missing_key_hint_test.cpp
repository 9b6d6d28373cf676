// An empty registry view says why when its registry lacks the key: on a folder of hives without
// SOFTWARE, and on a Wine prefix for a key below SOFTWARE that is not there; once per run, on the
// status line, with the caption as the fill made it.
#include <gtest/gtest.h>

#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda {
namespace {

class MissingKeyHint : public ::testing::Test {
  protected:
    test::TempTree tree{"hint"};
};

TEST_F(MissingKeyHint, HiveFolderWithoutSoftware) {
    for (const char* f : {"NTUSER.DAT", "SYSTEM", "UsrClass.dat"})
        tree.copy(test::testdata(std::string("hives/regipy/") + f), std::string("hives/") + f);
    const std::string folder = tree.path("hives");
    ScriptedUiHost ui;
    PlugView main(ui);
    main.context().computers().setLocalRegistryLocation(folder);
    main.setPersistPlacement(false);
    main.Load();
    ASSERT_EQ(main.views().size(), 1u);
    const KSForm& v = *main.views()[0];
    EXPECT_EQ(v.grid().Rows(), 1);                                      // the header row alone
    EXPECT_EQ(v.caption(), "Installed view - Local - v\u00AC.\u00AC");  // as the fill builds it
    const std::string hint = "no HKLM\\SOFTWARE in " + folder + "; it holds SYSTEM, NTUSER.DAT, UsrClass.dat";
    EXPECT_EQ(ui.statusNotes(), std::vector<std::string>{hint});
    main.openLocallyInstalled();  // the same view again: said once
    main.refresh();
    EXPECT_EQ(ui.statusNotes(), std::vector<std::string>{hint});
}

TEST_F(MissingKeyHint, KeysThatExistOrAreMissingFurtherDown) {
    for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
        tree.copy(test::testdata(std::string("wine/prefix-a/") + f), std::string("prefix/") + f);
    ScriptedUiHost ui;
    PlugView main(ui);
    main.context().computers().setLocalRegistryLocation(tree.path("prefix"));
    main.setPersistPlacement(false);
    main.Load();  // the Installed view has its key and its rows
    EXPECT_TRUE(ui.statusNotes().empty());
    main.show(main.NewKS("", "HKLM\\SOFTWARE\\Nowhere\\Sub,0,0,Nothing here|100,,Name,,", ""));
    EXPECT_EQ(ui.statusNotes(),
              std::vector<std::string>{"no HKLM\\SOFTWARE\\Nowhere in " + tree.path("prefix")});
    // An empty key is no missing key.
    main.show(main.NewKS(
        "", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts,0,0,Fonts|100,,Name,,", ""));
    EXPECT_EQ(ui.statusNotes().size(), 1u);
}

}  // namespace
}  // namespace qorda
