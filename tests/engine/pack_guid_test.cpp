#include "engine/pack_guid.h"

#include <gtest/gtest.h>

namespace qorda {
namespace {

TEST(PackGuid, PacksAndUnpacks) {
    // The packing Wine's installer wrote into prefix-a.
    EXPECT_EQ(PackGuid("{AAAABBBB-CCCC-4DDD-8EEE-FFFF00001111}"), "BBBBAAAACCCCDDD4E8EEFFFF00001111");
    EXPECT_EQ(PackGuid("BBBBAAAACCCCDDD4E8EEFFFF00001111"), "{AAAABBBB-CCCC-4DDD-8EEE-FFFF00001111}");
    const std::string g = "{1b2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";
    EXPECT_EQ(PackGuid(g).size(), 32u);
    EXPECT_EQ(PackGuid(PackGuid(g)), g);  // its own inverse, letter case kept
    EXPECT_EQ(PackGuid("12345678901234567890"), "12345678901234567890");
    EXPECT_EQ(PackGuid("{not a guid but long enough to try}"), "{not a guid but long enough to try}");
    EXPECT_EQ(PackGuid(""), "");
}

}  // namespace
}  // namespace qorda

#include "engine/registered_controls.h"

namespace qorda {
namespace {

TEST(ProperPath, CapitalisesComponents) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"\"C:\\PROGRAM FILES\\APP\\X.EXE\"", "C:\\Program files\\App\\X.exe"},
                 {"c:\\windows\\system32\\msi.dll", "C:\\Windows\\System32\\Msi.dll"},
                 {"\"", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        std::string p = c.in;
        ProperPath(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
}

}  // namespace
}  // namespace qorda
