// Shared by the registry layer's tests: temporary folders with copies of real registry files,
// the program-wide computers pointed at them, and environment variables set for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/computers.h"

namespace qorda::testing {

inline std::string testdata(const std::string& rel) { return std::string(QORDA_TESTDATA) + "/" + rel; }
inline std::string fixture(const std::string& rel) { return std::string(QORDA_FIXTURES) + "/" + rel; }

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qorda-reg-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Copies a file or a folder (recursively) to rel inside this folder, writable by the owner.
    std::string copy(const std::string& from, const std::string& rel) const {
        namespace fs = std::filesystem;
        const fs::path to = fs::path(path_) / rel;
        fs::create_directories(to.parent_path());
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (auto it = fs::recursive_directory_iterator(to.parent_path()); it != fs::recursive_directory_iterator(); ++it)
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec,
                            fs::perm_options::add);
        return to.string();
    }
    // Links rel inside this folder to an existing file (read-only uses of large files).
    std::string link(const std::string& target, const std::string& rel) const {
        namespace fs = std::filesystem;
        const fs::path to = fs::path(path_) / rel;
        fs::create_directories(to.parent_path());
        fs::create_symlink(target, to);
        return to.string();
    }

private:
    std::string path_;
};

// Sets (or with nothing, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Points the local computer at a location for one test and forgets all computers afterwards.
class LocalRegistry {
public:
    explicit LocalRegistry(const std::string& location) {
        resetComputers();
        setLocalRegistryLocation(location);
    }
    ~LocalRegistry() {
        setLocalRegistryLocation({});
        resetComputers();
    }
    LocalRegistry(const LocalRegistry&) = delete;
    LocalRegistry& operator=(const LocalRegistry&) = delete;
};

}  // namespace qorda::testing
