#include "platform/registry/computers.h"

#include <gtest/gtest.h>

#include "platform/registry/location.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"

namespace qorda {
namespace {

using namespace std::string_literals;
using test::TempTree;
using test::testdata;
using testing::LocalRegistry;
using testing::ScopedEnv;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Location, KindsByWhatTheFolderHolds) {
    TempTree temp;
    temp.link(testdata("hives/aiowinreg-nt4/SOFTWARE"), "root/WINDOWS/system32/Config/software");
    temp.link(testdata("hives/regipy/NTUSER.DAT"), "hives/ntuser.dat");
    temp.file("empty/readme.txt", "nothing here");
    EXPECT_EQ(locationKind(testdata("wine/prefix-a")), LocationKind::WinePrefix);
    EXPECT_EQ(locationKind(temp.path("root")), LocationKind::InstallationRoot);
    EXPECT_EQ(locationKind(testdata("hives/regipy")), LocationKind::HiveFolder);
    EXPECT_EQ(locationKind(temp.path("hives")), LocationKind::HiveFolder);
    EXPECT_EQ(locationKind(temp.path("empty")), LocationKind::None);
    EXPECT_EQ(locationKind(temp.path("missing")), LocationKind::None);
    EXPECT_EQ(locationKind(testdata("wine/prefix-a/system.reg")), LocationKind::None);
}

TEST(Location, UnreachableWithAReason) {
    TempTree temp;
    // Cut short: the header promises more hive data than the file holds.
    temp.file("corrupt/SYSTEM", test::readFile(testdata("hives/regipy/SYSTEM")).substr(0, 100000));
    temp.link(testdata("hives/dfir-win7/NotAHive"), "pe/SOFTWARE");
    temp.link(testdata("hives/regipy/NTUSER.DAT"), "mixed/NTUSER.DAT");
    temp.link(testdata("hives/dfir-win7/NotAHive"), "mixed/SAM");
    temp.file("empty/readme.txt", "nothing here");
    struct Case {
        std::string folder;
        std::string inReason;
    };
    const Case cases[] = {
        {temp.path("corrupt"), temp.path("corrupt/SYSTEM")}, {temp.path("pe"), temp.path("pe/SOFTWARE")},
        {temp.path("mixed"), temp.path("mixed/SAM")},  // one bad file is enough
        {temp.path("empty"), "holds no registry"},           {temp.path("missing"), "does not exist"},
    };
    for (const auto& c : cases) {
        auto computer = openLocation(c.folder);
        EXPECT_FALSE(computer->reachable()) << c.folder;
        EXPECT_TRUE(contains(computer->reason(), c.inReason)) << computer->reason();
        EXPECT_FALSE(computer->openKey(HKEY_LOCAL_MACHINE, ""));
    }
}

TEST(Location, FolderOfHivesMountsEachHive) {
    auto computer = openLocation(testdata("hives/regipy"));
    ASSERT_TRUE(computer->reachable()) << computer->reason();
    auto hklm = computer->openKey(HKEY_LOCAL_MACHINE, "");
    ASSERT_TRUE(hklm);
    EXPECT_EQ(hklm->subkeyNames(), std::vector<std::string>{"SYSTEM"});
    EXPECT_FALSE(hklm->writable());
    auto system = computer->openKey(HKEY_LOCAL_MACHINE, "System");
    ASSERT_TRUE(system);
    const auto names = system->subkeyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "CurrentControlSet"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ControlSet001"), names.end());
    // UsrClass.dat is dirty: the computer says so, naming the file.
    bool dirtyNoted = false;
    for (const auto& n : computer->notes()) dirtyNoted = dirtyNoted || contains(n, "UsrClass.dat");
    EXPECT_TRUE(dirtyNoted);
    EXPECT_TRUE(computer->drives().empty());
}

TEST(Location, OfflineSystemHiveServicesThroughCurrentControlSet) {
    LocalRegistry local(testdata("hives/regipy"));
    Computers& computers = local.computers();
    const std::string dhcp = "SYSTEM\\CurrentControlSet\\Services\\Dhcp";
    EXPECT_EQ(GetRegValue(computers, "", 0, "SYSTEM\\Select", "Current"), "1");
    EXPECT_EQ(GetRegValue(computers, "", 0, dhcp, "ImagePath"),
              "%SystemRoot%\\system32\\svchost.exe -k LocalServiceNetworkRestricted");
    EXPECT_EQ(GetRegValue(computers, "", 0, dhcp, "Start"), "2");
    EXPECT_EQ(GetRegValue(computers, "", 0, dhcp, "Type"), "32");
    EXPECT_EQ(GetRegValue(computers, "", 0, dhcp, "DependOnService"), "NSI\0Tdx\0Afd\0"s);
    EXPECT_EQ(GetRegValue(computers, "", 0, "SYSTEM\\ControlSet001\\Services\\Tcpip", "ImagePath"),
              "System32\\drivers\\tcpip.sys");
    EXPECT_EQ(GetRegValue(computers, "", 0, dhcp, "FailureActions").substr(0, 4), "\xC2\x80Q\x01");
    EXPECT_EQ(GetRegValue(computers, "", 0, "SOFTWARE\\Microsoft", ""), "\xC2\xAC");  // no SOFTWARE hive here
}

TEST(Location, DirtyHiveRefusesWrites) {
    TempTree temp;
    temp.copy(testdata("hives/regipy/UsrClass.dat"), "hives/UsrClass.dat");
    LocalRegistry local(temp.path("hives"));
    Computers& computers = local.computers();
    auto computer = computers.named("");
    ASSERT_TRUE(computer->reachable()) << computer->reason();
    std::vector<std::string> names(5);
    ASSERT_GT(EnumRegKeys(computers, "", 0, "HKCR", names), 0);
    const std::string key = "HKCR\\" + names[1];
    const std::string current = GetRegValue(computers, "", 0, key, "");
    EXPECT_EQ(PutRegValue(computers, "", 0, key, "", current, "changed"), 5);
    EXPECT_EQ(GetRegValue(computers, "", 0, key, ""), current);
}

TEST(Location, InstallationRootWithProfiles) {
    TempTree temp;
    temp.link(testdata("hives/aiowinreg-nt4/SOFTWARE"), "root/Windows/System32/config/SOFTWARE");
    temp.link(testdata("hives/aiowinreg-nt4/SYSTEM"), "root/Windows/System32/config/SYSTEM");
    temp.link(testdata("hives/dfir-win10/DEFAULT"), "root/Windows/System32/config/DEFAULT");
    temp.link(testdata("hives/regipy/NTUSER.DAT"), "root/Users/alice/NTUSER.DAT");
    temp.link(testdata("hives/regipy/UsrClass.dat"),
              "root/Users/alice/AppData/Local/Microsoft/Windows/UsrClass.dat");
    temp.link(testdata("hives/plaso/NTUSER-WIN7.DAT"),
              "root/Users/Default/NTUSER.DAT");  // the template profile

    auto one = openLocation(temp.path("root"));
    ASSERT_TRUE(one->reachable()) << one->reason();
    EXPECT_TRUE(one->openKey(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(one->openKey(HKEY_CURRENT_USER, "Software\\Classes"));
    EXPECT_TRUE(one->openKey(HKEY_USERS, ".DEFAULT\\Control Panel"));
    EXPECT_TRUE(one->openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID"));
    EXPECT_TRUE(one->openKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services"));
    EXPECT_EQ(one->drives().at('C'), temp.path("root"));

    temp.link(testdata("hives/dfir-win10/NTUSER.DAT"), "root/Users/bob/NTUSER.DAT");
    auto two = openLocation(temp.path("root"));
    ASSERT_TRUE(two->reachable());
    EXPECT_FALSE(two->openKey(HKEY_CURRENT_USER, "Software"));
    bool noted = false;
    for (const auto& n : two->notes()) noted = noted || (contains(n, "alice, bob") && contains(n, ";User="));
    EXPECT_TRUE(noted);

    auto bob = openLocation(temp.path("root"), "BOB");
    ASSERT_TRUE(bob->reachable());
    EXPECT_TRUE(bob->openKey(HKEY_CURRENT_USER, "Software"));
    EXPECT_FALSE(bob->openKey(HKEY_CURRENT_USER, "Software\\Classes\\CLSID"));  // no UsrClass.dat for bob

    auto carol = openLocation(temp.path("root"), "carol");
    EXPECT_FALSE(carol->reachable());
    EXPECT_TRUE(contains(carol->reason(), "carol"));
}

TEST(Location, WineDrives) {
    TempTree temp;
    const std::string prefix = temp.copy(testdata("wine/prefix-a"), "prefix");
    EXPECT_EQ(openLocation(prefix)->drives(), (std::map<char, std::string>{{'C', prefix + "/drive_c"}}));
    std::filesystem::create_directories(prefix + "/dosdevices");
    std::filesystem::create_symlink("../drive_c", prefix + "/dosdevices/c:");
    std::filesystem::create_symlink("/", prefix + "/dosdevices/z:");
    std::filesystem::create_symlink("/dev/sr0", prefix + "/dosdevices/d::");  // a device, not a drive folder
    EXPECT_EQ(openLocation(prefix)->drives(),
              (std::map<char, std::string>{{'C', prefix + "/drive_c"}, {'Z', "/"}}));
}

TEST(Computers, NamedComputersAndTheLocalSearch) {
    TempTree temp;
    const std::string edge = test::fixture("registry/edge-prefix");
    temp.file("config/qorda/computers.ini",
              "[Computers]\nLocal=" + testdata("wine/prefix-a") + "\nedge=" + edge +
                  "\nrel=../../prefix\nbroken=" + (temp.path("nothing")) + "\nfar=ssh://alice@far.example\n");
    temp.copy(edge, "prefix");
    ScopedEnv config("XDG_CONFIG_HOME", temp.path("config"));
    ScopedEnv registry("QORDA_REGISTRY", std::nullopt);
    Computers computers;

    EXPECT_EQ(computersFilePath(), temp.path("config/qorda/computers.ini"));
    EXPECT_EQ(computerNames(), (std::vector<std::string>{"edge", "rel", "broken", "far"}));
    EXPECT_EQ(GetRegValue(computers, "EDGE", 0, "Software\\Edge", "Str"), "abc");
    EXPECT_EQ(GetRegValue(computers, "rel", 0, "Software\\Edge", "Str"), "abc");
    EXPECT_EQ(GetRegValue(computers, "\\\\edge", 0, "Software\\Edge", "Str"), "abc");
    EXPECT_EQ(computers.named("edge"), computers.named("Edge"));  // cached by name
    EXPECT_FALSE(computers.named("broken")->reachable());
    EXPECT_FALSE(computers.named("far")->reachable());
    EXPECT_TRUE(contains(computers.named("unknown")->reason(), temp.path("config/qorda/computers.ini")));

    EXPECT_EQ(
        GetRegValue(computers, "", 0, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"),
        "6.1");
    {
        ScopedEnv env("QORDA_REGISTRY", edge);
        computers.forget();
        EXPECT_EQ(computers.named("")->location(), edge);  // the environment comes first
    }
    computers.setLocalRegistryLocation(temp.path("prefix"));
    EXPECT_EQ(computers.named("")->location(), temp.path("prefix"));
}

TEST(Computers, LocalFallsBackToWineThenToTheDefaultRegistry) {
    TempTree temp;
    ScopedEnv config("XDG_CONFIG_HOME", temp.path("config"));
    ScopedEnv registry("QORDA_REGISTRY", std::nullopt);
    ScopedEnv data("XDG_DATA_HOME", temp.path("data"));
    ScopedEnv wine("WINEPREFIX", testdata("wine/prefix-a"));
    Computers computers;
    EXPECT_EQ(computers.named("")->location(), testdata("wine/prefix-a"));
    {
        ScopedEnv noWine("WINEPREFIX", temp.path("no-prefix-here"));
        computers.forget();
        auto local = computers.named("");
        EXPECT_EQ(local->location(), temp.path("data/qorda/registry"));
        ASSERT_TRUE(local->reachable()) << local->reason();  // created from the demo registry
        EXPECT_EQ(GetRegValue(computers, "", 0, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                              "CurrentBuildNumber"),
                  "7601");
        EXPECT_TRUE(std::filesystem::is_regular_file(temp.path("data/qorda/registry/userdef.reg")));
    }
}

TEST(Computers, DefaultRegistryIsCreatedFromTheDemoFiles) {
    TempTree temp;
    const std::string demo = temp.copy(test::fixture("registry/edge-prefix"), "demo");
    const std::string folder = temp.path("data/qorda/registry");
    EXPECT_EQ(createDefaultRegistry(folder, demo), "");
    for (const char* name : {"system.reg", "user.reg", "userdef.reg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Present already: left as it is.
    test::writeFile(folder + "/user.reg", "changed");
    EXPECT_EQ(createDefaultRegistry(folder, demo), "");
    EXPECT_EQ(test::readFile(folder + "/user.reg"), "changed");

    const std::string missing = createDefaultRegistry(temp.path("other"), temp.path("no-demo"));
    EXPECT_TRUE(contains(missing, temp.path("no-demo/system.reg"))) << missing;
    EXPECT_FALSE(std::filesystem::exists(temp.path("other")));
}

TEST(Computers, LocationSettings) {
    ScopedEnv home("HOME", "/home/ann");
    struct Case {
        std::string text;
        std::string folder;
        std::string user;
    };
    const Case cases[] = {
        {"/mnt/win", "/mnt/win", ""},
        {" /mnt/win ;User= bob ", "/mnt/win", "bob"},
        {"/mnt/a;user=x;User=carol", "/mnt/a;user=x", "carol"},
        {"~/.wine", "/home/ann/.wine", ""},
        {"hives/lab", "/etc/qorda/hives/lab", ""},
        {"ssh://ann@host:22/x", "ssh://ann@host:22/x", ""},
    };
    for (const auto& c : cases) {
        auto s = parseLocationSetting(c.text, "/etc/qorda");
        EXPECT_EQ(s.folder, c.folder) << c.text;
        EXPECT_EQ(s.user, c.user) << c.text;
    }
}

}  // namespace
}  // namespace qorda
