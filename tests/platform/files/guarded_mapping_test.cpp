#include "platform/files/guarded_mapping.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include "support/temp_tree.h"

namespace qorda {
namespace {

TEST(GuardedMapping, AFileCutShortReadsZerosPastItsNewEnd) {
    test::TempTree tree{"mapping"};
    const auto path = tree.path("file");
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::string bytes(3 * page, 'a');
    bytes[2 * page + 5] = 'z';
    test::writeFile(path, bytes);
    struct stat st {};
    std::optional<GuardedMapping> m = mapRegularFile(path, &st);
    ASSERT_TRUE(m);
    EXPECT_EQ(st.st_size, static_cast<off_t>(3 * page));
    ASSERT_EQ(m->bytes(), bytes);
    EXPECT_FALSE(m->cut());
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page + 10)), 0);
    // What is still in the file reads as before; past its end, zeros and no fault.
    EXPECT_EQ(m->bytes()[page + 9], 'a');
    EXPECT_EQ(m->bytes()[2 * page + 5], '\0');
    EXPECT_TRUE(m->cut());
    EXPECT_EQ(m->bytes().size(), 3 * page);

    // A mapping of someone else's stays as it was: a read past the end still kills.
    test::writeFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* other = ::mmap(nullptr, 3 * page, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(other, MAP_FAILED);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    EXPECT_DEATH(
        {
            volatile char c = static_cast<const char*>(other)[2 * page];
            (void)c;
        },
        "");
    ::munmap(other, 3 * page);

    // Errors as when reading.
    std::string why;
    EXPECT_FALSE(mapRegularFile(tree.path("absent"), nullptr, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(mapRegularFile(tree.path(""), nullptr, &why));
    EXPECT_EQ(why, "it is not a regular file");
    test::writeFile(path, "");
    m = mapRegularFile(path);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->bytes().empty());
}

}  // namespace
}  // namespace qorda
