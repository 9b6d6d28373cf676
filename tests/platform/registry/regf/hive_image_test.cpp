#include "platform/registry/regf/hive_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.h"

namespace qorda::regf {
namespace {

std::string text(const HiveImage& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// A file's image and a copy of the same bytes behave alike: writes stay in memory, growth reads
// as zeros (also where a shrink left bytes behind), nothing goes past the capacity or the size.
TEST(HiveImage, WritesStayInMemoryAndGrowthIsZeros) {
    test::TempTree dir("hive_image");
    // Longer than a page and not a whole number of them: the file's last page is partly past its end.
    std::string content(5000, 'f');
    content.replace(4096, 4, "page");
    const std::string path = dir.file("hive", content);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "copy");
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        HiveImage image;
        int err = 0;
        const Bytes bytes(reinterpret_cast<const unsigned char*>(content.data()), content.size());
        ASSERT_TRUE(fromFile ? image.mapFile(fd, content.size(), 4900, 20000, err)
                             : image.copy(bytes, 4900, 20000, err))
            << err;
        ::close(fd);  // the mapping outlives the descriptor
        EXPECT_EQ(text(image), content.substr(0, 4900));

        const unsigned char changed[] = {'X', 'Y'};
        EXPECT_TRUE(image.write(4096, changed, 2));
        EXPECT_EQ(text(image).substr(4094, 6), "ffXYge");
        EXPECT_FALSE(image.write(4899, changed, 2));  // past the size
        EXPECT_EQ(test::readFile(path), content);     // the file never changes

        // Shrunk below bytes of the file, then grown past its end: all new bytes are zeros.
        ASSERT_TRUE(image.resize(4097));
        ASSERT_TRUE(image.resize(12000));
        EXPECT_EQ(text(image).substr(0, 4097), content.substr(0, 4096) + "X");
        EXPECT_EQ(text(image).substr(4097), std::string(12000 - 4097, '\0'));
        EXPECT_TRUE(image.write(11000, changed, 2));
        EXPECT_FALSE(image.resize(20001));
        // Bytes written before a shrink do not come back with the next growth.
        ASSERT_TRUE(image.resize(10000));
        ASSERT_TRUE(image.resize(20000));
        EXPECT_EQ(text(image).substr(4097), std::string(20000 - 4097, '\0'));

        HiveImage moved = std::move(image);
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(moved.size(), 20000u);
    }
}

}  // namespace
}  // namespace qorda::regf
