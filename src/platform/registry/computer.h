// A computer is the registry of one machine as the registry layer sees it: root keys, open keys
// and their subkeys and values. The interface carries only names, values and status numbers, so
// a computer may live elsewhere (another process, another host) behind it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry_store.h"

namespace qorda {

// The predefined root keys, numbered as Windows numbers them. 0 stands for "take the root from
// the key path" in the registry operations.
inline constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr uint32_t HKEY_USERS = 0x80000003u;

// An open key. It sees its files as they were when it was opened; open it again after a write
// made through another key of the same computer.
class RegistryKey {
  public:
    virtual ~RegistryKey() = default;

    // The key at relPath below this one, into found (null when there is none); false when this
    // key cannot open its subkeys itself (the computer opens them by their whole path then).
    virtual bool openSubkey(std::string_view relPath, std::unique_ptr<RegistryKey>& found) {
        (void)relPath, (void)found;
        return false;
    }
    // The key at relPath below this one for reading its values through subkeyValue, without a
    // key object of its own: into found (nothing when there is none); false when this key cannot
    // (openSubkey then). What it gives holds as long as this key.
    virtual bool findSubkey(std::string_view relPath, std::optional<uint64_t>& found) {
        (void)relPath, (void)found;
        return false;
    }
    // One value of a key that findSubkey gave, as value() of that key would give it.
    virtual std::optional<RegValue> subkeyValue(uint64_t subkey, std::string_view name) {
        (void)subkey, (void)name;
        return std::nullopt;
    }
    // Subkey names and values in the order the registry enumerates them.
    virtual std::vector<std::string> subkeyNames() = 0;
    // The first limit of them (all when there are fewer); a key may stop reading there.
    virtual std::vector<std::string> firstSubkeyNames(size_t limit) {
        std::vector<std::string> names = subkeyNames();
        if (names.size() > limit) names.resize(limit);
        return names;
    }
    // firstSubkeyNames, and where the key can, into listed what opens each of them again through
    // openListed (one per name, in the same order; left empty otherwise).
    virtual std::vector<std::string> listSubkeys(size_t limit, std::vector<uint64_t>& listed) {
        listed.clear();
        return firstSubkeyNames(limit);
    }
    // The subkey name by what listSubkeys gave for it into found (null when there is none);
    // false when that no longer names it or the key cannot tell (openSubkey then).
    virtual bool openListed(uint64_t listed, std::string_view name, std::unique_ptr<RegistryKey>& found) {
        (void)listed, (void)name, (void)found;
        return false;
    }
    virtual std::vector<RegValue> values() = 0;
    // One value by name, letter case ignored ("" is the default value); nothing when absent.
    virtual std::optional<RegValue> value(std::string_view name) = 0;

    // False when writes to this key are refused (opening it for writing gives status 5).
    virtual bool writable() = 0;
    // 0 or a Windows error number (5 when refused; deleteValue gives 2 when there is none).
    virtual int setValue(const RegValue& value) = 0;
    virtual int deleteValue(std::string_view name) = 0;
};

class Computer {
  public:
    virtual ~Computer() = default;

    // False when the computer cannot be reached at all; reason() then says why (which file,
    // what is wrong).
    virtual bool reachable() const = 0;
    virtual std::string reason() const = 0;
    // What the user should know about a reachable computer's data (a hive that was not cleanly
    // closed, a file that is read-only), one text per file; empty when all is well.
    virtual std::vector<std::string> notes() = 0;
    // Where the registry comes from (a folder), for messages.
    virtual std::string location() const = 0;

    // The key at path below root ("\"-separated; empty components are ignored; "" is the root
    // key itself). Re-reads the files behind the key when they changed on disk. Nothing when
    // the key does not exist or the root is not one of the four.
    virtual std::unique_ptr<RegistryKey> openKey(uint32_t root, std::string_view path) = 0;
    // Opens the key at path, creating it and any missing keys above it; 0 or a Windows error
    // number (5 where no key may be created, such as directly below HKEY_LOCAL_MACHINE of a
    // folder of hives).
    virtual int createKey(uint32_t root, std::string_view path, std::unique_ptr<RegistryKey>& key) = 0;

    // Windows drive letters (upper case) and the folders they stand for.
    virtual std::map<char, std::string> drives() const = 0;
};

}  // namespace qorda
