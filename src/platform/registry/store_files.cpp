#include "platform/registry/store_files.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/files/file_replacement.h"
#include "platform/registry/hive_store.h"
#include "platform/registry/wine_reg_store.h"

namespace qorda {

namespace {

// A save killed between writing and renaming leaves its temporary file beside the one it
// replaces (through a link, the file the link names); opening the file again removes it.
void clearStaleSaves(const std::string& path) {
    std::string real = path;
    // Only a link to the file needs resolving (realpath reads every component of the path).
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            real = resolved;
            std::free(resolved);
        }
    }
    removeStaleReplacements(real);
}

}  // namespace

std::shared_ptr<RegistryStore> openWineRegFile(const std::string& path) {
    clearStaleSaves(path);
    return std::make_shared<WineRegStore>(path);
}

std::shared_ptr<RegistryStore> openHiveFile(const std::string& path) {
    clearStaleSaves(path);
    return std::make_shared<HiveStore>(path);
}

}  // namespace qorda
