#include "platform/registry/drive_paths.h"

#include <gtest/gtest.h>

#include "platform/registry/location.h"
#include "platform/registry/registry_test_support.h"

namespace qorda {
namespace {

TEST(DrivePaths, WindowsPathsOfAWinePrefix) {
    const std::string prefix = testing::testdata("wine/prefix-a");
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
    for (const auto& c : cases) EXPECT_EQ(nativePathOfDrivePath(drives, c.windowsPath), c.native) << c.windowsPath;
}

}  // namespace
}  // namespace qorda
