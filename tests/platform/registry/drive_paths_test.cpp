#include "platform/registry/drive_paths.h"

#include <gtest/gtest.h>

#include "platform/registry/location.h"
#include "platform/registry/registry_test_support.h"

namespace qorda {
namespace {

TEST(DrivePaths, WindowsPathsOfAWinePrefix) {
    const std::string prefix = test::testdata("wine/prefix-a");
    const auto drives = openLocation(prefix)->drives();
    struct Case {
        std::string windowsPath;
        std::string native;
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\Win.ini", prefix + "/drive_c/windows/win.ini"},  // letter case of the files
        {"c:/windows\\\\system.ini", prefix + "/drive_c/windows/system.ini"},
        {"C:\\Windows\\Nowhere\\App.EXE", prefix + "/drive_c/windows/Nowhere/App.EXE"},
        {"C:", prefix + "/drive_c"},
        {"C:\\..\\..\\windows\\win.ini", prefix + "/drive_c/windows/win.ini"},  // never above the drive
        {"C:\\nowhere\\..\\WINDOWS\\.\\WIN.INI", prefix + "/drive_c/windows/win.ini"},
        {"Q:\\x.txt", ""},  // no such drive
        {"\\\\server\\share\\x", ""},
        {"windows\\win.ini", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nativePathOfDrivePath(drives, c.windowsPath), c.native) << c.windowsPath;
}

TEST(DrivePaths, SharesOfTheComputersFile) {
    test::TempTree temp;
    temp.file("config/qorda/shares/cd/Packages/Setup.MSI");
    temp.file("config/qorda/computers.ini", "[Computers]\nbox=" + test::testdata("wine/prefix-a") +
                                                "\n[Shares]\n\\\\Build-Srv\\CD_Image=shares/cd\n");
    testing::ScopedEnv config("XDG_CONFIG_HOME", temp.path("config"));
    Computers computers;
    struct Case {
        std::string path;
        std::string native;
    };
    const Case cases[] = {
        {"\\\\build-srv\\cd_image\\packages\\setup.msi",
         temp.path("config/qorda/shares/cd/Packages/Setup.MSI")},
        {"\\\\BUILD-SRV\\CD_IMAGE", temp.path("config/qorda/shares/cd")},
        {"\\\\build-srv\\cd_image\\..\\..\\x", temp.path("config/qorda/shares/cd/x")},
        {"\\\\build-srv\\other\\x", ""},  // not a configured share
        {"\\\\build-srv", ""},
        {"\\\\", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nativePathOfWindowsPath(computers, "", c.path), c.native) << c.path;
    EXPECT_EQ(nativePathOfWindowsPath(computers, "box", "C:\\Windows\\WIN.INI"),
              test::testdata("wine/prefix-a") + "/drive_c/windows/win.ini");
    EXPECT_EQ(nativePathOfWindowsPath(computers, "nobody", "C:\\Windows\\WIN.INI"),
              "");  // unreachable: no drives
}

}  // namespace
}  // namespace qorda
