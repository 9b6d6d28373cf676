#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qorda {
namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;  // no progress: never loop on it
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(static_cast<unsigned long long>(now) & 0xFFFFFF);
}

// "1 GiB" for whole GiB, else the number of bytes.
std::string sizeText(uint64_t bytes) {
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::optional<std::string> readRegularFile(const std::string& path, struct stat* status, std::string* why,
                                           uint64_t maxSize) {
    auto fail = [&](std::string reason, int fd = -1) -> std::optional<std::string> {
        if (fd >= 0) ::close(fd);
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const std::string notRegular = "it is not a regular file";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(notRegular);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(notRegular, fd);
    const std::string tooLarge = "it is larger than " + sizeText(maxSize);
    if (static_cast<uint64_t>(st.st_size) > maxSize) return fail(tooLarge, fd);
    std::string data;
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

bool replaceFileContent(const std::string& path, std::string_view content, const struct stat* old) {
    // Native paths: only "/" separates.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    if (name.empty()) return false;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "." + name + ".tmp-" + uniqueSuffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, content);
    if (ok && old) {
        // Owner first: changing it may clear set-id bits, which fchmod then restores.
        (void)::fchown(fd, old->st_uid, old->st_gid);
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folder.empty() ? "." : folder);  // make the rename itself durable
    return true;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace qorda
