#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qorda {
namespace {

// "1 GiB" for whole GiB, else the number of bytes.
std::string sizeText(uint64_t bytes) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Large buffers are touched page by page as they are filled; asking the kernel for all their pages
// at once (in huge pages where it gives them) saves a page fault per 4 KiB. Best effort.
void prefault(std::string& buffer, size_t bytes) {
    constexpr size_t kPage = 4096, kWorthIt = 256 * 1024, kHuge = 2 * 1024 * 1024;
    if (bytes < kWorthIt) return;
    buffer.reserve(bytes);
    const auto from = (reinterpret_cast<uintptr_t>(buffer.data()) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<uintptr_t>(buffer.data()) + bytes) & ~(kPage - 1);
    if (to <= from) return;
    void* start = reinterpret_cast<void*>(from);
    if (to - from >= kHuge) ::madvise(start, to - from, MADV_HUGEPAGE);
    ::madvise(start, to - from, MADV_POPULATE_WRITE);
}

}  // namespace

int openRegularFile(const std::string& path, struct stat& st, std::string* why, uint64_t maxSize) {
    auto fail = [&](std::string reason, int fd = -1) {
        if (fd >= 0) ::close(fd);
        if (why) *why = std::move(reason);
        return -1;
    };
    const std::string notRegular = "it is not a regular file";
    if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(notRegular);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(notRegular, fd);
    if (static_cast<uint64_t>(st.st_size) > maxSize)
        return fail("it is larger than " + sizeText(maxSize), fd);
    return fd;
}

std::optional<std::string> readRegularFile(const std::string& path, struct stat* status, std::string* why,
                                           uint64_t maxSize) {
    auto fail = [&](std::string reason, int fd = -1) -> std::optional<std::string> {
        if (fd >= 0) ::close(fd);
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    struct stat st {};
    const int fd = openRegularFile(path, st, why, maxSize);
    if (fd < 0) return std::nullopt;
    const std::string tooLarge = "it is larger than " + sizeText(maxSize);
    std::string data;
    prefault(data, static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    // The size is a hint only: the file may grow or shrink while it is read.
    data.resize(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    size_t used = 0;
    for (;;) {
        if (used == data.size()) data.resize(data.size() * 2 + 4096);
        ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno), fd);
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
        if (used > maxSize) return fail(tooLarge, fd);  // it grew while it was read
    }
    ::close(fd);
    data.resize(used);
    if (status) *status = st;
    return data;
}

}  // namespace qorda
