// What tells that a file on disk is no longer the one that was read: its identity (device and
// inode, which a rename over it changes), its size and modification time to the nanosecond,
// and its type and permission bits. A store or cache keeps the stamp of the file it read and
// reads the file again when a fresh stamp differs.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qorda {

struct FileStamp {
    bool exists = false;
    mode_t mode = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a file already stat()ed (or fstat()ed through the descriptor that read it).
FileStamp fileStampOf(const struct stat& st);

// The stamp of the file at path, following links; a stamp with exists false when there is none.
FileStamp fileStampOf(const std::string& path);

}  // namespace qorda
