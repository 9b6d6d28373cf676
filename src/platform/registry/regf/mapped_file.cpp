/*
 * Maps a regular file read-only and keeps the mapping and its descriptor until close(), which
 * open() also calls first to drop an earlier file.
 */
#include "platform/registry/regf/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qorda::regf {

void MappedFile::close() {
    if (addr_) ::munmap(addr_, size_);
    if (fd_ >= 0) ::close(fd_);
    addr_ = nullptr;
    size_ = 0;
    fd_ = -1;
}

bool MappedFile::open(const std::string& path, int& err) {
    close();
    // O_NONBLOCK keeps the open from waiting on a FIFO, which the check below then refuses.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return false;
    }
    size_ = static_cast<size_t>(st.st_size);
    fd_ = fd;
    // mmap rejects a length of zero, so an empty file succeeds with a null address.
    if (size_ == 0) return true;
    void* a = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (a == MAP_FAILED) {
        err = errno;
        size_ = 0;
        close();
        return false;
    }
    addr_ = a;
    return true;
}

}  // namespace qorda::regf
