// One registry file (a Wine text registry, a regf hive) as the registry layer sees it.
//
// Names are UTF-8 and compare without regard to case while keeping their case. Value data is in
// the form the 8-bit registry functions hand out: string types (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) as UTF-8 with their zero terminators exactly as stored (a stored UTF-16 string
// is converted unit for unit, terminators included); every other type as its raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorda {

inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
inline constexpr uint32_t REG_LINK = 6;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;

inline bool isStringType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Platform error numbers the registry layer reports.
inline constexpr int kErrorSuccess = 0;
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorLockViolation = 33;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorMoreData = 234;

struct RegValue {
    std::string name;  // "" is the key's default value
    uint32_t type = REG_NONE;
    std::string data;
};

class RegistryStore {
  public:
    // A key inside the store; valid until the next refresh() (which may reload the file).
    using KeyHandle = uint64_t;

    virtual ~RegistryStore() = default;

    // Re-reads the file when it changed on disk since it was read. Every operation of the
    // registry layer calls it first, so each sees the file as it is now.
    virtual void refresh() = 0;
    // False when the file could not be read at all; problem() says why.
    virtual bool readable() const = 0;
    // False when writes are refused (status 5); problem() says why.
    virtual bool writable() const = 0;
    // Why the store is unreadable or read-only, or what the user should know about its data;
    // "" when there is nothing to say. Names the file.
    virtual std::string problem() const = 0;

    // The key at path below the store's root ("\"-separated, empty components ignored, letter
    // case ignored; "" is the root). Nothing when it does not exist.
    virtual std::optional<KeyHandle> openKey(std::string_view path) = 0;
    // The key at relPath below key, as openKey finds it from the root (nothing when there is
    // none); false when the store finds keys only from its root (openKey then).
    virtual bool openSubkey(KeyHandle key, std::string_view relPath, std::optional<KeyHandle>& found) {
        (void)key, (void)relPath, (void)found;
        return false;
    }
    // Subkey names and values of a key in their stored order.
    virtual std::vector<std::string> subkeyNames(KeyHandle key) = 0;
    // The first limit of them (all when there are fewer); a store may stop reading there.
    virtual std::vector<std::string> firstSubkeyNames(KeyHandle key, size_t limit) {
        std::vector<std::string> names = subkeyNames(key);
        if (names.size() > limit) names.resize(limit);
        return names;
    }
    // firstSubkeyNames, and where the store has them at hand, the key of each name into handles
    // (one per name, in the same order; left empty otherwise), for listedSubkey.
    virtual std::vector<std::string> listSubkeys(KeyHandle key, size_t limit,
                                                 std::vector<KeyHandle>& handles) {
        handles.clear();
        return firstSubkeyNames(key, limit);
    }
    // The subkey name of key by the handle a listing of key gave for it, as openSubkey would find
    // it: false when the handle no longer names that subkey of key (the file was read again since),
    // or when the store cannot tell; openSubkey then.
    virtual bool listedSubkey(KeyHandle key, KeyHandle listed, std::string_view name, KeyHandle& found) {
        (void)key, (void)listed, (void)name, (void)found;
        return false;
    }
    virtual std::vector<RegValue> values(KeyHandle key) = 0;
    // One value by name, letter case ignored; nothing when the key has no such value.
    virtual std::optional<RegValue> value(KeyHandle key, std::string_view name) = 0;

    // Writes go to disk before they return (a new file beside the old one, renamed over it).
    // They return 0 or a Windows error number (5 when the store is read-only).
    virtual int setValue(KeyHandle key, const RegValue& value) = 0;
    virtual int deleteValue(KeyHandle key, std::string_view name) = 0;  // 2 when there is none
    // Opens the key at path, creating it and any missing keys above it.
    virtual int createKey(std::string_view path, KeyHandle& created) = 0;
};

}  // namespace qorda
