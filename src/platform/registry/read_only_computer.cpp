#include "platform/registry/read_only_computer.h"

namespace qorda {

namespace {

class ReadOnlyKey : public RegistryKey {
  public:
    explicit ReadOnlyKey(std::unique_ptr<RegistryKey> inner) : inner_(std::move(inner)) {}
    bool openSubkey(std::string_view relPath, std::unique_ptr<RegistryKey>& found) override {
        std::unique_ptr<RegistryKey> inner;
        if (!inner_->openSubkey(relPath, inner)) return false;
        found = inner ? std::make_unique<ReadOnlyKey>(std::move(inner)) : nullptr;
        return true;
    }
    bool findSubkey(std::string_view relPath, std::optional<uint64_t>& found) override {
        return inner_->findSubkey(relPath, found);
    }
    std::optional<RegValue> subkeyValue(uint64_t subkey, std::string_view name) override {
        return inner_->subkeyValue(subkey, name);
    }
    std::vector<std::string> subkeyNames() override { return inner_->subkeyNames(); }
    std::vector<std::string> firstSubkeyNames(size_t limit) override {
        return inner_->firstSubkeyNames(limit);
    }
    std::vector<std::string> listSubkeys(size_t limit, std::vector<uint64_t>& listed) override {
        return inner_->listSubkeys(limit, listed);
    }
    bool openListed(uint64_t listed, std::string_view name, std::unique_ptr<RegistryKey>& found) override {
        std::unique_ptr<RegistryKey> inner;
        if (!inner_->openListed(listed, name, inner)) return false;
        found = inner ? std::make_unique<ReadOnlyKey>(std::move(inner)) : nullptr;
        return true;
    }
    std::vector<RegValue> values() override { return inner_->values(); }
    std::optional<RegValue> value(std::string_view name) override { return inner_->value(name); }
    bool writable() override { return false; }
    int setValue(const RegValue&) override { return kErrorAccessDenied; }
    int deleteValue(std::string_view) override { return kErrorAccessDenied; }

  private:
    std::unique_ptr<RegistryKey> inner_;
};

}  // namespace

std::unique_ptr<RegistryKey> ReadOnlyComputer::openKey(uint32_t root, std::string_view path) {
    auto key = inner_->openKey(root, path);
    if (!key) return nullptr;
    return std::make_unique<ReadOnlyKey>(std::move(key));
}

int ReadOnlyComputer::createKey(uint32_t, std::string_view, std::unique_ptr<RegistryKey>& key) {
    // Creating asks for write access, even of a key that exists.
    key.reset();
    return inner_->reachable() ? kErrorAccessDenied : kErrorPathNotFound;
}

bool openedReadOnly(const Computer& computer) {
    return dynamic_cast<const ReadOnlyComputer*>(&computer) != nullptr;
}

}  // namespace qorda
