// A computer made of registry files: a mount table that places each store at a key below one of
// the roots (HKLM\SOFTWARE, HKCU, HKUS\.DEFAULT, ...). HKEY_CLASSES_ROOT is not mounted: it is
// the merge of HKCU\Software\Classes over HKLM\Software\Classes, as on Windows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/computer.h"

namespace qorda {

struct RegistryMount {
    uint32_t root = HKEY_LOCAL_MACHINE;  // HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_USERS
    std::string at;                      // key path below the root where the store appears
    std::shared_ptr<RegistryStore> store;
    std::string storePath;  // the store's key shown there ("" is its root)
};

class MountedComputer : public Computer {
  public:
    // The longest mount that holds a path wins, so a mount may sit inside another one (the
    // CurrentControlSet of an offline SYSTEM hive is a second mount of ControlSet00N).
    MountedComputer(std::string location, std::vector<RegistryMount> mounts,
                    std::map<char, std::string> drives, std::vector<std::string> fixedNotes = {});
    MountedComputer(const MountedComputer&) = delete;  // its last resolution points into its mounts
    MountedComputer& operator=(const MountedComputer&) = delete;

    bool reachable() const override { return true; }
    std::string reason() const override { return {}; }
    std::vector<std::string> notes() override;
    std::string location() const override { return location_; }
    std::unique_ptr<RegistryKey> openKey(uint32_t root, std::string_view path) override;
    int createKey(uint32_t root, std::string_view path, std::unique_ptr<RegistryKey>& key) override;
    std::map<char, std::string> drives() const override { return drives_; }

  private:
    struct Mount {
        uint32_t root;
        std::vector<std::string> at;
        std::shared_ptr<RegistryStore> store;
        std::string storePath;
        mutable uint64_t refreshedInBatch = 0;  // the read batch in which the store was last refreshed
    };
    struct Resolved {
        const Mount* mount = nullptr;         // the store that holds the path, if any
        std::string storePath;                // the path inside that store
        std::vector<std::string> mountNames;  // mounts directly below the path
    };
    Resolved resolve(uint32_t root, const std::vector<std::string_view>& components) const;

    std::string location_;
    std::vector<Mount> mounts_;
    std::map<char, std::string> drives_;
    std::vector<std::string> fixedNotes_;
    // The path openKey resolved last, and where it resolved to.
    uint32_t lastRoot_ = 0;
    std::string lastPath_;
    std::optional<Resolved> lastResolved_;
};

// A computer that cannot be reached: every key is missing; reason() says why.
class UnreachableComputer : public Computer {
  public:
    UnreachableComputer(std::string location, std::string reason)
        : location_(std::move(location)), reason_(std::move(reason)) {}

    bool reachable() const override { return false; }
    std::string reason() const override { return reason_; }
    std::vector<std::string> notes() override { return {}; }
    std::string location() const override { return location_; }
    std::unique_ptr<RegistryKey> openKey(uint32_t, std::string_view) override { return nullptr; }
    int createKey(uint32_t, std::string_view, std::unique_ptr<RegistryKey>& key) override {
        key.reset();
        return kErrorPathNotFound;
    }
    std::map<char, std::string> drives() const override { return {}; }

  private:
    std::string location_;
    std::string reason_;
};

}  // namespace qorda
