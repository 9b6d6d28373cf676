#include "platform/files/file_stamp.h"

namespace qorda {

FileStamp fileStampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.mode = st.st_mode;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

FileStamp fileStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return fileStampOf(st);
}

}  // namespace qorda
