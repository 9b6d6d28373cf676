// The bytes of a hive that the transaction logs change, in memory of this process only: a private
// mapping of the primary file in which a page is copied the first time it is written, so replaying
// a log costs the pages it brings, not the size of the hive. The file itself never changes. Room
// is reserved for the hive to grow; what lies beyond the file reads as zeros.
#pragma once

#include <cstddef>

#include "platform/registry/regf/regf_layout.h"

namespace qorda::regf {

class HiveImage {
  public:
    HiveImage() = default;
    ~HiveImage() { release(); }
    HiveImage(HiveImage&& other) noexcept { *this = std::move(other); }
    HiveImage& operator=(HiveImage&& other) noexcept;
    HiveImage(const HiveImage&) = delete;
    HiveImage& operator=(const HiveImage&) = delete;

    // The first size bytes of the file open at fd (fileSize bytes long), with room for capacity
    // bytes; false with errno's number in err.
    bool mapFile(int fd, size_t fileSize, size_t size, size_t capacity, int& err);
    // A copy of the first size bytes of bytes (that come from no file), with room for capacity.
    bool copy(Bytes bytes, size_t size, size_t capacity, int& err);

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    const unsigned char* data() const { return base_; }
    unsigned char* data() { return base_; }
    // Grows (the new bytes are zeros) or shrinks within the capacity; false beyond it.
    bool resize(size_t size);
    // Copies len bytes to off; false when they do not fit within the size.
    bool write(size_t off, const unsigned char* from, size_t len);

  private:
    bool reserve(size_t capacity, int& err);
    void release();

    unsigned char* base_ = nullptr;
    size_t mapped_ = 0;  // bytes of address space held
    size_t capacity_ = 0;
    size_t size_ = 0;
    // Every byte from here on is zero (never written, and past the end of the file).
    size_t zeroFrom_ = 0;
};

}  // namespace qorda::regf
