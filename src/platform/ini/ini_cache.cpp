#include "platform/ini/ini_cache.h"

#include <sys/stat.h>

#include <list>
#include <mutex>

#include "platform/files/file_stamp.h"
#include "platform/files/whole_file.h"

namespace qorda {
namespace {

struct CachedFile {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const IniDocument> doc;
};

// A few files at a time: a matrix file and a custom view file are typically read in turns.
constexpr size_t kKeptFiles = 8;

std::mutex cacheMutex;
std::list<CachedFile> cache;  // most recently used first

}  // namespace

std::shared_ptr<const IniDocument> loadIniDocument(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        forgetIniDocument(path);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->path != path) continue;
            if (it->stamp == fileStampOf(st)) {
                cache.splice(cache.begin(), cache, it);
                return it->doc;
            }
            cache.erase(it);
            break;
        }
    }
    struct stat opened {};
    std::optional<std::string> bytes = readRegularFile(path, &opened);
    if (!bytes) return nullptr;
    auto doc = std::make_shared<const IniDocument>(std::move(*bytes));
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->path == path) {
            cache.erase(it);
            break;
        }
    cache.push_front(CachedFile{path, fileStampOf(opened), doc});
    if (cache.size() > kKeptFiles) cache.pop_back();
    return doc;
}

void forgetIniDocument(const std::string& path) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache.remove_if([&](const CachedFile& f) { return f.path == path; });
}

}  // namespace qorda
