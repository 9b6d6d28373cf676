// Wine's text registry (system.reg, user.reg, userdef.reg) as a key tree in memory: the keys,
// their values and times, in the order wineserver keeps them. Reading the text is in
// wine_reg_parse.h, writing it in wine_reg_write.h, the lazy index the store reads through in
// wine_reg_index.h. Names and string data stay UTF-16 here, as Wine holds them, so that a file
// read and written unchanged comes out byte for byte; the store converts to UTF-8.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorda::winereg {

struct Value {
    std::u16string name;  // empty: the key's default value ("@")
    uint32_t type = 0;
    std::string data;  // the bytes Wine holds: strings as UTF-16LE with their terminators
};

using KeyId = uint32_t;
inline constexpr KeyId kRootKey = 0;
inline constexpr KeyId kNoKey = UINT32_MAX;

struct Key {
    std::u16string name;
    KeyId parent = kNoKey;
    std::vector<KeyId> subkeys;              // kept in Wine's order (compareNames)
    std::vector<Value> values;               // kept in Wine's order
    std::optional<std::u16string> keyClass;  // "#class=", without its terminator
    bool link = false;                       // "#link": SymbolicLinkValue names the target
    uint32_t seconds = 0;                    // "[path] seconds"
    uint64_t modif = 0;                      // "#time=": 100 ns units since 1601
    bool hasTime = false;
};

// Marks a key as changed at modif (100 ns units since 1601), as wineserver does on an edit.
void touchKey(Key& key, uint64_t modif);

// The order in which wineserver keeps subkeys and values: UTF-16 units compared after folding to
// lower case, then the shorter name first.
int compareNames(std::u16string_view a, std::u16string_view b);

// Where name stands among subkeys kept in that order (nameOf gives a subkey's name): its position,
// and whether a subkey of that name is there. Files come sorted, so the last one is tried first.
template <typename NameOf>
std::pair<size_t, bool> locateSubkey(const std::vector<KeyId>& subs, std::u16string_view name,
                                     NameOf nameOf) {
    if (subs.empty()) return {0, false};
    const int last = compareNames(nameOf(subs.back()), name);
    if (last == 0) return {subs.size() - 1, true};
    if (last < 0) return {subs.size(), false};
    const auto it = std::lower_bound(subs.begin(), subs.end(), name, [&](KeyId id, std::u16string_view n) {
        return compareNames(nameOf(id), n) < 0;
    });
    const size_t at = static_cast<size_t>(it - subs.begin());
    return {at, compareNames(nameOf(*it), name) == 0};
}

// Values kept in Wine's order: the one of that name, and setting one (a value of the same name
// keeps its spelling and takes the new type and data).
const Value* findValueIn(const std::vector<Value>& values, std::u16string_view name);
void setValueIn(std::vector<Value>& values, Value value);

class Tree {
  public:
    Tree();

    const Key& key(KeyId id) const { return keys_[id]; }
    Key& key(KeyId id) { return keys_[id]; }
    size_t keyCount() const { return keys_.size(); }

    KeyId findSubkey(KeyId parent, std::u16string_view name) const;  // kNoKey when absent
    // The subkey of that name, created (with the given times) when absent.
    KeyId addSubkey(KeyId parent, std::u16string_view name, uint32_t seconds, uint64_t modif, bool hasTime);
    const Value* findValue(KeyId key, std::u16string_view name) const;
    // Replaces the data and type of a value of that name (keeping its spelling) or inserts it.
    void setValue(KeyId key, Value value);
    bool deleteValue(KeyId key, std::u16string_view name);
    // Gives every key a new id: the key that had id order[i] has i now (order[0] is the root's 0).
    // The order of subkeys and what the text says stay as they were.
    void renumber(const std::vector<KeyId>& order);

    // Whether the writer gives the key a section of its own: Wine leaves out keys that have
    // subkeys but no values, class or link, since their subkeys' sections create them.
    bool hasSection(KeyId id) const;

    // What stands before the first key, kept so that it is written back as it was read: the
    // ";; All keys relative to " text, as in the file, and the "#arch=" text.
    const std::optional<std::string>& relativeTo() const { return relativeTo_; }
    void setRelativeTo(std::string text) { relativeTo_ = std::move(text); }
    const std::optional<std::string>& arch() const { return arch_; }
    void setArch(std::string text) { arch_ = std::move(text); }

  private:
    std::vector<Key> keys_;
    std::optional<std::string> relativeTo_;
    std::optional<std::string> arch_;
};

// Whether two trees say the same (names, order, values, classes, links, the times of keys
// with sections). Used to check that writing and reading again loses nothing.
bool sameContent(const Tree& a, const Tree& b);

}  // namespace qorda::winereg
