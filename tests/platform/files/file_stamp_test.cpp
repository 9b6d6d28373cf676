#include "platform/files/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>

#include "support/temp_tree.h"

namespace qorda {
namespace {

// Sets a file's access and modification times, to the nanosecond.
void setTimes(const std::string& path, const FileStamp& like) {
    const timespec times[2] = {{like.mtimeSec, like.mtimeNsec}, {like.mtimeSec, like.mtimeNsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileStamp, TellsEveryKindOfChange) {
    test::TempTree t("stamp");
    const std::string file = t.file("a.reg", "0123456789");
    const FileStamp read = fileStampOf(file);
    ASSERT_TRUE(read.exists);
    EXPECT_EQ(read.size, 10);
    EXPECT_EQ(fileStampOf(file), read);

    // The same size and modification time, but another file renamed over it.
    const std::string other = t.file("b.reg", "9876543210");
    setTimes(other, read);
    ASSERT_EQ(std::rename(other.c_str(), file.c_str()), 0);
    const FileStamp replaced = fileStampOf(file);
    EXPECT_NE(replaced, read);
    EXPECT_EQ(replaced.size, read.size);
    EXPECT_EQ(replaced.mtimeNsec, read.mtimeNsec);

    // Rewritten in place within the same second: only the nanoseconds tell.
    FileStamp earlier = replaced;
    earlier.mtimeNsec = (replaced.mtimeNsec + 1) % 1000000000;
    setTimes(file, earlier);
    EXPECT_NE(fileStampOf(file), replaced);
    EXPECT_EQ(fileStampOf(file).mtimeNsec, earlier.mtimeNsec);

    const FileStamp before = fileStampOf(file);
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    EXPECT_NE(fileStampOf(file), before);

    EXPECT_FALSE(fileStampOf(t.path("missing.reg")).exists);
    EXPECT_EQ(fileStampOf(t.path("missing.reg")), FileStamp{});
    EXPECT_TRUE(S_ISDIR(fileStampOf(t.root()).mode));
}

}  // namespace
}  // namespace qorda
