#include "platform/registry/mounted_computer.h"

#include "platform/registry/key_path.h"
#include "platform/registry/read_batch.h"

#include <algorithm>
#include <set>

#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

const std::string kClasses = "Software\\Classes\\";

// A key of one store, plus the names of mounts that sit directly below it.
class MountedKey : public RegistryKey {
  public:
    MountedKey(std::shared_ptr<RegistryStore> store, RegistryStore::KeyHandle handle,
               std::vector<std::string> mountNames)
        : store_(std::move(store)), handle_(handle), mountNames_(std::move(mountNames)) {}

    std::vector<std::string> subkeyNames() override {
        std::vector<std::string> names;
        if (store_) names = store_->subkeyNames(handle_);
        if (mountNames_.empty()) return names;
        std::set<std::string_view, LessNoCase> present(names.begin(), names.end());
        std::vector<std::string> extra;
        for (const auto& m : mountNames_)
            if (!present.count(m)) extra.push_back(m);
        if (extra.empty()) return names;
        names.insert(names.end(), extra.begin(), extra.end());
        std::stable_sort(names.begin(), names.end(), LessNoCase{});
        return names;
    }
    bool openSubkey(std::string_view relPath, std::unique_ptr<RegistryKey>& found) override {
        // A mount anywhere below puts its first component among the mount names: without them,
        // every key below lies in this store.
        if (!store_ || !mountNames_.empty()) return false;
        std::optional<RegistryStore::KeyHandle> handle;
        if (!store_->openSubkey(handle_, relPath, handle)) return false;
        found = handle ? std::make_unique<MountedKey>(store_, *handle, std::vector<std::string>{}) : nullptr;
        return true;
    }
    std::vector<std::string> firstSubkeyNames(size_t limit) override {
        // Mounts below merge in sorted: only a key without them can stop early.
        if (store_ && mountNames_.empty()) return store_->firstSubkeyNames(handle_, limit);
        return RegistryKey::firstSubkeyNames(limit);
    }
    bool findSubkey(std::string_view relPath, std::optional<uint64_t>& found) override {
        if (!store_ || !mountNames_.empty()) return false;
        std::optional<RegistryStore::KeyHandle> handle;
        if (!store_->openSubkey(handle_, relPath, handle)) return false;
        found = handle;
        return true;
    }
    std::optional<RegValue> subkeyValue(uint64_t subkey, std::string_view name) override {
        return store_ ? store_->value(subkey, name) : std::nullopt;
    }
    std::vector<std::string> listSubkeys(size_t limit, std::vector<uint64_t>& listed) override {
        if (store_ && mountNames_.empty()) return store_->listSubkeys(handle_, limit, listed);
        return RegistryKey::listSubkeys(limit, listed);
    }
    bool openListed(uint64_t listed, std::string_view name, std::unique_ptr<RegistryKey>& found) override {
        if (!store_ || !mountNames_.empty()) return false;
        RegistryStore::KeyHandle handle = 0;
        if (!store_->listedSubkey(handle_, listed, name, handle)) return false;
        found = std::make_unique<MountedKey>(store_, handle, std::vector<std::string>{});
        return true;
    }
    std::vector<RegValue> values() override {
        return store_ ? store_->values(handle_) : std::vector<RegValue>{};
    }
    std::optional<RegValue> value(std::string_view name) override {
        if (!store_) return std::nullopt;
        return store_->value(handle_, name);
    }
    bool writable() override { return store_ && store_->writable(); }
    int setValue(const RegValue& value) override {
        return writable() ? store_->setValue(handle_, value) : kErrorAccessDenied;
    }
    int deleteValue(std::string_view name) override {
        return writable() ? store_->deleteValue(handle_, name) : kErrorAccessDenied;
    }

  private:
    std::shared_ptr<RegistryStore> store_;  // null for a key that only holds mounts
    RegistryStore::KeyHandle handle_ = 0;
    std::vector<std::string> mountNames_;
};

// A key of HKEY_CLASSES_ROOT present on both sides: the user's classes over the machine's.
class MergedClassesKey : public RegistryKey {
  public:
    MergedClassesKey(std::unique_ptr<RegistryKey> user, std::unique_ptr<RegistryKey> machine)
        : user_(std::move(user)), machine_(std::move(machine)) {}

    std::vector<std::string> subkeyNames() override {
        std::vector<std::string> names = user_->subkeyNames();
        std::vector<std::string> more = machine_->subkeyNames();
        names.insert(names.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        // Stable, so of two names that differ only in case the user's spelling comes first and stays.
        std::stable_sort(names.begin(), names.end(), LessNoCase{});
        names.erase(
            std::unique(names.begin(), names.end(),
                        [](const std::string& a, const std::string& b) { return equalsNoCase(a, b); }),
            names.end());
        return names;
    }
    std::vector<RegValue> values() override {
        std::vector<RegValue> list = user_->values();
        std::set<std::string, LessNoCase> seen;
        for (const auto& v : list) seen.insert(v.name);
        for (auto& v : machine_->values())
            if (!seen.count(v.name)) list.push_back(std::move(v));
        return list;
    }
    std::optional<RegValue> value(std::string_view name) override {
        if (auto v = user_->value(name)) return v;
        return machine_->value(name);
    }
    // Writes go to the user's side, where a read looks first.
    bool writable() override { return user_->writable(); }
    int setValue(const RegValue& value) override { return user_->setValue(value); }
    int deleteValue(std::string_view name) override {
        if (user_->value(name)) return user_->deleteValue(name);
        return machine_->deleteValue(name);
    }

  private:
    std::unique_ptr<RegistryKey> user_;
    std::unique_ptr<RegistryKey> machine_;
};

bool isMountRoot(uint32_t root) {
    return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER || root == HKEY_USERS;
}

}  // namespace

MountedComputer::MountedComputer(std::string location, std::vector<RegistryMount> mounts,
                                 std::map<char, std::string> drives, std::vector<std::string> fixedNotes)
    : location_(std::move(location)), drives_(std::move(drives)), fixedNotes_(std::move(fixedNotes)) {
    for (auto& m : mounts) {
        Mount mount{m.root, {}, std::move(m.store), std::move(m.storePath)};
        for (auto part : keyPathParts(std::string_view(m.at))) mount.at.emplace_back(part);
        mounts_.push_back(std::move(mount));
    }
}

std::vector<std::string> MountedComputer::notes() {
    std::vector<std::string> out = fixedNotes_;
    std::set<const RegistryStore*> done;
    for (const auto& m : mounts_) {
        if (!done.insert(m.store.get()).second) continue;
        m.store->refresh();
        std::string p = m.store->problem();
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

MountedComputer::Resolved MountedComputer::resolve(uint32_t root,
                                                   const std::vector<std::string_view>& parts) const {
    Resolved r;
    std::set<std::string_view, LessNoCase> below;
    for (const auto& m : mounts_) {
        if (m.root != root) continue;
        const size_t common = std::min(m.at.size(), parts.size());
        bool prefix = true;
        for (size_t i = 0; i < common && prefix; ++i) prefix = equalsNoCase(m.at[i], parts[i]);
        if (!prefix) continue;
        if (m.at.size() <= parts.size()) {
            if (!r.mount || m.at.size() > r.mount->at.size()) r.mount = &m;
        } else if (below.insert(m.at[parts.size()]).second) {
            r.mountNames.push_back(m.at[parts.size()]);
        }
    }
    if (r.mount) {
        r.storePath = r.mount->storePath;
        for (size_t i = r.mount->at.size(); i < parts.size(); ++i) {
            if (!r.storePath.empty()) r.storePath += '\\';
            r.storePath += parts[i];
        }
    }
    return r;
}

std::unique_ptr<RegistryKey> MountedComputer::openKey(uint32_t root, std::string_view path) {
    if (root == HKEY_CLASSES_ROOT) {
        auto user = openKey(HKEY_CURRENT_USER, kClasses + std::string(path));
        auto machine = openKey(HKEY_LOCAL_MACHINE, kClasses + std::string(path));
        if (user && machine) return std::make_unique<MergedClassesKey>(std::move(user), std::move(machine));
        return user ? std::move(user) : std::move(machine);
    }
    if (!isMountRoot(root)) return nullptr;
    // The cells of a view's row open one key after another: the mount table does not change, so
    // the last path's place in it holds for the same path again.
    if (!lastResolved_ || lastRoot_ != root || lastPath_ != path) {
        lastResolved_ = resolve(root, keyPathParts(path));
        lastRoot_ = root;
        lastPath_.assign(path);
    }
    const Resolved& r = *lastResolved_;
    if (r.mount) {
        RegistryStore& store = *r.mount->store;
        const uint64_t batch = ReadBatch::current();
        if (batch == 0 || r.mount->refreshedInBatch != batch) {
            store.refresh();
            r.mount->refreshedInBatch = batch;
        }
        if (store.readable())
            if (auto handle = store.openKey(r.storePath))
                return std::make_unique<MountedKey>(r.mount->store, *handle, r.mountNames);
    }
    if (r.mountNames.empty()) return nullptr;
    return std::make_unique<MountedKey>(nullptr, 0, r.mountNames);
}

int MountedComputer::createKey(uint32_t root, std::string_view path, std::unique_ptr<RegistryKey>& key) {
    key = openKey(root, path);
    if (key) return kErrorSuccess;
    if (root == HKEY_CLASSES_ROOT) {
        // A new class goes where Windows puts it: among the machine's classes.
        std::unique_ptr<RegistryKey> machine;
        int status = createKey(HKEY_LOCAL_MACHINE, kClasses + std::string(path), machine);
        if (status == kErrorSuccess) key = openKey(root, path);
        return status;
    }
    if (!isMountRoot(root)) return kErrorInvalidParameter;
    Resolved r = resolve(root, keyPathParts(path));
    if (!r.mount) return kErrorAccessDenied;
    RegistryStore& store = *r.mount->store;
    store.refresh();
    if (!store.readable() || !store.writable()) return kErrorAccessDenied;
    RegistryStore::KeyHandle handle = 0;
    int status = store.createKey(r.storePath, handle);
    if (status == kErrorSuccess)
        key = std::make_unique<MountedKey>(r.mount->store, handle, std::move(r.mountNames));
    return status;
}

}  // namespace qorda
