#include "platform/registry/regf/hive_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace qorda::regf {
namespace {

size_t pageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

size_t roundUp(size_t n) {
    const size_t p = pageSize();
    return (n + p - 1) / p * p;
}

}  // namespace

HiveImage& HiveImage::operator=(HiveImage&& other) noexcept {
    if (this != &other) {
        release();
        base_ = std::exchange(other.base_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        zeroFrom_ = std::exchange(other.zeroFrom_, 0);
    }
    return *this;
}

void HiveImage::release() {
    if (base_) ::munmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = capacity_ = size_ = zeroFrom_ = 0;
}

bool HiveImage::reserve(size_t capacity, int& err) {
    release();
    const size_t length = roundUp(std::max<size_t>(capacity, 1));
    // Anonymous pages cost nothing until touched, and read as zeros.
    void* a =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (a == MAP_FAILED) {
        err = errno;
        return false;
    }
    base_ = static_cast<unsigned char*>(a);
    mapped_ = length;
    capacity_ = capacity;
    return true;
}

bool HiveImage::mapFile(int fd, size_t fileSize, size_t size, size_t capacity, int& err) {
    size = std::min(size, fileSize);
    capacity = std::max(capacity, size);
    if (!reserve(capacity, err)) return false;
    // Only whole pages of the file: a page wholly past its end could not be read.
    const size_t fileLength = std::min(roundUp(fileSize), mapped_);
    if (fileLength &&
        ::mmap(base_, fileLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        err = errno;
        release();
        return false;
    }
    size_ = size;
    zeroFrom_ = fileSize;
    return true;
}

bool HiveImage::copy(Bytes bytes, size_t size, size_t capacity, int& err) {
    size = std::min(size, bytes.size());
    capacity = std::max(capacity, size);
    if (!reserve(capacity, err)) return false;
    std::memcpy(base_, bytes.data(), size);
    size_ = size;
    zeroFrom_ = size;
    return true;
}

bool HiveImage::resize(size_t size) {
    if (size > capacity_) return false;
    if (size > size_ && size_ < zeroFrom_) {
        // Bytes left from the file (or from before a shrink) below zeroFrom_ are cleared.
        const size_t end = std::min(size, zeroFrom_);
        std::memset(base_ + size_, 0, end - size_);
        if (end == zeroFrom_) zeroFrom_ = size_;
    }
    size_ = size;
    return true;
}

bool HiveImage::write(size_t off, const unsigned char* from, size_t len) {
    if (off > size_ || len > size_ - off) return false;
    std::memcpy(base_ + off, from, len);
    zeroFrom_ = std::max(zeroFrom_, off + len);
    return true;
}

}  // namespace qorda::regf
