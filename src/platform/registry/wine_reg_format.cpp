#include "platform/registry/wine_reg_format.h"

#include <cstring>

#include <locale.h>
#include <wctype.h>

namespace qorda::winereg {
namespace {

// Seconds between 1601 and 1970 in wineserver's 100 ns ticks.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicks1601To1970 = 116444736000000000ULL;

// Case folding of one UTF-16 unit as wineserver's name comparison does it: to lower case, by
// the Unicode tables for what lies outside ASCII.
char16_t foldUnit(char16_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!utf8) return c;
    const wint_t lower = towlower_l(static_cast<wint_t>(c), utf8);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : c;
}

}  // namespace

void touchKey(Key& key, uint64_t modif) {
    key.modif = modif;
    key.seconds = static_cast<uint32_t>((modif - kTicks1601To1970) / kTicksPerSecond);
    key.hasTime = true;
}

int compareNames(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    // Names compared mostly share their start (siblings in Wine's order): equal units fold alike.
    size_t i = 0;
    for (uint64_t x = 0, y = 0; i + 4 <= n; i += 4) {
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    for (; i < n; ++i) {
        const char16_t x = foldUnit(a[i]), y = foldUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

Tree::Tree() {
    keys_.emplace_back();
}

KeyId Tree::findSubkey(KeyId parent, std::u16string_view name) const {
    const std::vector<KeyId>& subs = keys_[parent].subkeys;
    const auto [at, found] =
        locateSubkey(subs, name, [this](KeyId id) { return std::u16string_view(keys_[id].name); });
    return found ? subs[at] : kNoKey;
}

KeyId Tree::addSubkey(KeyId parent, std::u16string_view name, uint32_t seconds, uint64_t modif,
                      bool hasTime) {
    const auto [at, found] = locateSubkey(keys_[parent].subkeys, name,
                                          [this](KeyId id) { return std::u16string_view(keys_[id].name); });
    if (found) return keys_[parent].subkeys[at];
    const KeyId id = static_cast<KeyId>(keys_.size());
    Key k;
    k.name = std::u16string(name);
    k.parent = parent;
    k.seconds = seconds;
    k.modif = modif;
    k.hasTime = hasTime;
    keys_.push_back(std::move(k));
    std::vector<KeyId>& subs = keys_[parent].subkeys;  // keys_ may have moved
    subs.insert(subs.begin() + static_cast<ptrdiff_t>(at), id);
    return id;
}

namespace {
template <typename Values>
auto valueLowerBound(Values& values, std::u16string_view name) {
    return std::lower_bound(values.begin(), values.end(), name, [](const Value& v, std::u16string_view n) {
        return compareNames(v.name, n) < 0;
    });
}
}  // namespace

const Value* findValueIn(const std::vector<Value>& vals, std::u16string_view name) {
    auto it = valueLowerBound(vals, name);
    return (it != vals.end() && compareNames(it->name, name) == 0) ? &*it : nullptr;
}

void setValueIn(std::vector<Value>& vals, Value value) {
    if (vals.empty() || compareNames(vals.back().name, value.name) < 0) {
        vals.push_back(std::move(value));
        return;
    }
    auto it = valueLowerBound(vals, value.name);
    if (it != vals.end() && compareNames(it->name, value.name) == 0) {
        it->type = value.type;
        it->data = std::move(value.data);
    } else {
        vals.insert(it, std::move(value));
    }
}

const Value* Tree::findValue(KeyId key, std::u16string_view name) const {
    return findValueIn(keys_[key].values, name);
}

void Tree::setValue(KeyId key, Value value) {
    setValueIn(keys_[key].values, std::move(value));
}

bool Tree::deleteValue(KeyId key, std::u16string_view name) {
    std::vector<Value>& vals = keys_[key].values;
    auto it = valueLowerBound(vals, name);
    if (it == vals.end() || compareNames(it->name, name) != 0) return false;
    vals.erase(it);
    return true;
}

void Tree::renumber(const std::vector<KeyId>& order) {
    std::vector<KeyId> newId(keys_.size());
    for (size_t i = 0; i < order.size(); ++i) newId[order[i]] = static_cast<KeyId>(i);
    std::vector<Key> keys(keys_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        Key& k = keys[i] = std::move(keys_[order[i]]);
        if (k.parent != kNoKey) k.parent = newId[k.parent];
        for (KeyId& sub : k.subkeys) sub = newId[sub];
    }
    keys_ = std::move(keys);
}

bool Tree::hasSection(KeyId id) const {
    const Key& k = keys_[id];
    return !k.values.empty() || k.subkeys.empty() || k.keyClass || k.link;
}

bool sameContent(const Tree& a, const Tree& b) {
    if (a.relativeTo() != b.relativeTo() || a.arch() != b.arch()) return false;
    std::vector<std::pair<KeyId, KeyId>> todo{{kRootKey, kRootKey}};
    while (!todo.empty()) {
        const auto [ia, ib] = todo.back();
        todo.pop_back();
        const Key& x = a.key(ia);
        const Key& y = b.key(ib);
        if (x.name != y.name || x.keyClass != y.keyClass || x.link != y.link ||
            x.subkeys.size() != y.subkeys.size() || x.values.size() != y.values.size())
            return false;
        for (size_t i = 0; i < x.values.size(); ++i) {
            const Value& v = x.values[i];
            const Value& w = y.values[i];
            if (v.name != w.name || v.type != w.type || v.data != w.data) return false;
        }
        if (a.hasSection(ia) != b.hasSection(ib)) return false;
        if (a.hasSection(ia) && (x.seconds != y.seconds || x.hasTime != y.hasTime || x.modif != y.modif))
            return false;
        for (size_t i = 0; i < x.subkeys.size(); ++i) todo.emplace_back(x.subkeys[i], y.subkeys[i]);
    }
    return true;
}
}  // namespace qorda::winereg
