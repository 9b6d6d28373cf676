// A file's bytes through a read-only private mapping: pages are read when first touched, so opening
// a large hive costs nothing until its cells are read.
#pragma once

#include <string>

#include "platform/registry/regf/regf_layout.h"

namespace qorda::regf {

class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False with errno's number in err when the file cannot be opened or mapped.
    bool open(const std::string& path, int& err);
    void close();
    Bytes bytes() const { return {static_cast<const unsigned char*>(addr_), size_}; }
    // The file, open while it is mapped (for a copy-on-write image of it); -1 when none is.
    int fd() const { return fd_; }

  private:
    void* addr_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
};

}  // namespace qorda::regf
