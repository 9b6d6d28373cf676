#include "platform/registry/read_batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

void writeRegistry(const std::filesystem::path& dir, const std::string& value) {
    std::ofstream reg(dir / "system.reg", std::ios::binary | std::ios::trunc);
    reg << "WINE REGISTRY Version 2\n;; All keys relative to \\\\REGISTRY\\\\Machine\n\n#arch=win64\n\n"
        << "[Software\\\\Test] 1700000000\n#time=1d9aaaaaaaaaaaa\n\"V\"=\"" << value << "\"\n";
}

TEST(ReadBatch, FilesAreCheckedOncePerBatch) {
    const test::TempTree dir("batch");
    writeRegistry(dir.root(), "one");
    Computers computers;
    computers.setLocalRegistryLocation(dir.root());
    {
        ReadBatch batch;
        EXPECT_NE(ReadBatch::current(), 0u);
        EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Test", "V"), "one");
        writeRegistry(dir.root(), "two, longer");
        EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Test", "V"),
                  "one");  // one state of the file per batch
        {
            ReadBatch nested;
            EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Test", "V"), "one");
        }
    }
    EXPECT_EQ(ReadBatch::current(), 0u);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Test", "V"), "two, longer");
}

}  // namespace
}  // namespace qorda
