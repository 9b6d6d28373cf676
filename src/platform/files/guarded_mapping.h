// A read-only mapping of a file that another program may cut short while it is mapped. A read of
// a page past the file's new end would kill the process with SIGBUS; here it reads zeros instead,
// and cut() tells the owner that what it read may be wrong, so that it reads the file again.
// Mapping costs no copy: a large file is looked at in place, at the speed of memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorda {

class GuardedMapping {
  public:
    GuardedMapping() = default;
    ~GuardedMapping();
    GuardedMapping(GuardedMapping&& other) noexcept;
    GuardedMapping& operator=(GuardedMapping&& other) noexcept;
    GuardedMapping(const GuardedMapping&) = delete;
    GuardedMapping& operator=(const GuardedMapping&) = delete;

    std::string_view bytes() const {
        return addr_ ? std::string_view(static_cast<const char*>(addr_), size_) : std::string_view(copy_);
    }
    // True once a read met a page the file no longer has (it reads as zeros).
    bool cut() const;

  private:
    friend std::optional<GuardedMapping> mapRegularFile(const std::string&, struct stat*, std::string*,
                                                        uint64_t);
    void release();

    void* addr_ = nullptr;
    size_t size_ = 0;
    int slot_ = -1;     // in the table the SIGBUS handler looks at
    std::string copy_;  // the bytes when no mapping was to be had
};

// The regular file at path mapped as it is now, with its status; as readRegularFile
// (whole_file.h) but without a copy. nullopt when it cannot be mapped (why says why, as
// readRegularFile's does); an empty file maps to no bytes.
std::optional<GuardedMapping> mapRegularFile(const std::string& path, struct stat* status = nullptr,
                                             std::string* why = nullptr, uint64_t maxSize = UINT64_MAX);

}  // namespace qorda
