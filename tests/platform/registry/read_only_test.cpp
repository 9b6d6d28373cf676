// Computers opened read-only (";ReadOnly" in the computers file, --read-only) and computers whose
// files may not be written: every write is refused with status 5 and nothing on disk changes.
#include <gtest/gtest.h>

#include "platform/registry/computers.h"
#include "platform/registry/error_text.h"
#include "platform/registry/read_only_computer.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"
#include "support/folder_snapshot.h"

namespace qorda {
namespace {

using test::folderSnapshot;
using test::TempTree;
using test::testdata;
using testing::ScopedEnv;

constexpr const char* kVersionKey = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion";

TEST(ReadOnly, LocationSettingMarks) {
    struct Case {
        const char* text;
        std::string folder, user;
        bool readOnly;
    } cases[] = {
        {"/c/417;ReadOnly", "/c/417", "", true},
        {"/c/417 ; readonly ", "/c/417", "", true},
        {"/c/417;User=bob;ReadOnly", "/c/417", "bob", true},
        {"/c/417;ReadOnly;User=bob", "/c/417", "bob", true},
        {"/c/417;User=bob", "/c/417", "bob", false},
        {"/c/417;ReadOnlyCopy", "/c/417;ReadOnlyCopy", "", false},  // part of the folder's name
        {"ssh://lab/hives;ReadOnly", "ssh://lab/hives", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const LocationSetting s = parseLocationSetting(c.text);
        EXPECT_EQ(s.folder, c.folder);
        EXPECT_EQ(s.user, c.user);
        EXPECT_EQ(s.readOnly, c.readOnly);
    }
}

class ReadOnlyComputers : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree.copy(testdata("wine/prefix-a/") + f, std::string("prefix/") + f);
        for (const char* f : {"SOFTWARE", "SYSTEM"})
            tree.copy(testdata("hives/aiowinreg-nt4/") + f, std::string("hives/") + f);
        tree.copy(testdata("hives/regipy/NTUSER.DAT"), "hives/NTUSER.DAT");
        tree.file("config/qorda/computers.ini", "[Computers]\nwine=" + tree.path("prefix") +
                                                    ";ReadOnly\nhives=" + tree.path("hives") +
                                                    ";readonly\nopen=" + tree.path("prefix") + "\n");
    }

    // Every kind of write on machine: each is refused with 5 (SetRegValue says nothing) and the
    // values read as before.
    void expectRefused(const std::string& machine, const std::string& key, const std::string& value) {
        SCOPED_TRACE(machine + " " + key + "\\" + value);
        const std::string before = GetRegValue(computers, machine, 0, key, value);
        ASSERT_NE(before, std::string(kMissingKey));
        ASSERT_NE(before, "");
        EXPECT_EQ(PutRegValue(computers, machine, 0, key, value, before, "changed"), kErrorAccessDenied);
        EXPECT_EQ(PutRegValue(computers, machine, 0, key, value, before, ""), kErrorAccessDenied);  // erase
        EXPECT_EQ(PutRegValue(computers, machine, 0, key, "NewValue", "", "x"), kErrorAccessDenied);
        EXPECT_EQ(GetRegValue(computers, machine, 0, key, value), before);
        EXPECT_EQ(GetRegValue(computers, machine, 0, key, "NewValue"), kUnreadableValue);
    }

    TempTree tree{"readonly"};
    ScopedEnv config{"XDG_CONFIG_HOME", tree.path("config")};
    Computers computers;
};

TEST_F(ReadOnlyComputers, MarkedComputersRefuseEveryWrite) {
    const auto before = folderSnapshot(tree.path(""));
    expectRefused("wine", kVersionKey, "CurrentVersion");
    expectRefused("hives", kVersionKey, "CurrentVersion");
    expectRefused("hives", "HKCU\\Control Panel\\Desktop", "Wallpaper");
    EXPECT_TRUE(computers.shownReadOnly("wine"));
    EXPECT_TRUE(computers.shownReadOnly("HIVES"));
    EXPECT_EQ(folderSnapshot(tree.path("")), before);
    // The same prefix under a name without the mark is written as usual.
    EXPECT_FALSE(computers.shownReadOnly("open"));
    const std::string v = GetRegValue(computers, "open", 0, kVersionKey, "CurrentVersion");
    EXPECT_EQ(PutRegValue(computers, "open", 0, kVersionKey, "CurrentVersion", v, "6.2"), kErrorSuccess);
    EXPECT_FALSE(computers.shownReadOnly("open"));
    EXPECT_EQ(systemErrorText(kErrorAccessDenied), "Access is denied.\r\n");
}

TEST_F(ReadOnlyComputers, TheReadOnlyStartRefusesWritesOnEveryComputer) {
    computers.setLocalRegistryLocation(tree.path("prefix"));
    computers.setAllReadOnly(true);
    const auto before = folderSnapshot(tree.path(""));
    EXPECT_TRUE(computers.shownReadOnly(""));
    EXPECT_TRUE(computers.shownReadOnly("not-opened-yet"));
    expectRefused("", kVersionKey, "CurrentVersion");
    expectRefused("open", kVersionKey, "CurrentVersion");
    expectRefused("wine", kVersionKey, "CurrentVersion");  // marked as well: opened read-only once
    SetRegValue(computers, HKEY_CURRENT_USER, "Software\\Written", "x", "y", REG_SZ);
    EXPECT_EQ(GetRegValue(computers, "", HKEY_CURRENT_USER, "Software\\Written", "x"), kMissingKey);
    EXPECT_EQ(folderSnapshot(tree.path("")), before);
    EXPECT_TRUE(openedReadOnly(*computers.named("")));

    computers.setAllReadOnly(false);  // forgets the computers opened so
    EXPECT_FALSE(openedReadOnly(*computers.named("")));
    EXPECT_FALSE(computers.shownReadOnly(""));
    const std::string v = GetRegValue(computers, "", 0, kVersionKey, "CurrentVersion");
    EXPECT_EQ(PutRegValue(computers, "", 0, kVersionKey, "CurrentVersion", v, "6.2"), kErrorSuccess);
}

TEST_F(ReadOnlyComputers, FilesMarkedReadOnlyAreRefusedEvenForTheSuperuser) {
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(tree.path("prefix/system.reg"), readOnly);
    fs::permissions(tree.path("hives/SOFTWARE"), readOnly);
    const auto before = folderSnapshot(tree.path(""));
    expectRefused("open", kVersionKey, "CurrentVersion");
    expectRefused("hives", kVersionKey, "CurrentVersion");
    EXPECT_FALSE(computers.shownReadOnly("open"));  // not opened so: its notes say which file is read-only
    bool told = false;
    for (const std::string& note : computers.named("open")->notes())
        told = told || note == tree.path("prefix/system.reg") + " is read-only";
    EXPECT_TRUE(told);
    EXPECT_EQ(folderSnapshot(tree.path("")), before);
    // Its other files stay writable.
    const std::string wallpaper =
        GetRegValue(computers, "open", HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper");
    EXPECT_EQ(PutRegValue(computers, "open", HKEY_CURRENT_USER, "Control Panel\\Desktop", "Wallpaper",
                          wallpaper, "w.bmp"),
              kErrorSuccess);
}

}  // namespace
}  // namespace qorda
