// Whether the lazy index of a Wine registry text holds what the parser makes of the same text.
// Used by the index's tests and by its fuzz target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/wine_reg_format.h"
#include "platform/registry/wine_reg_index.h"

namespace qorda::test {

// The keys of tree, each found in index by its path, with the same names, links, values and
// subkeys in the same order; every key of the index is one of them. Half of a key's subkeys are
// looked up by name before its list is asked for, the others after, so that a key reached either
// way must come out as the same id. "" when all agree, else the first difference.
inline std::string wineIndexDiffers(winereg::WineRegIndex& index, const winereg::Tree& tree) {
    using namespace winereg;
    std::vector<std::pair<KeyId, KeyId>> todo{{kRootKey, kRootKey}};  // in the tree, in the index
    while (!todo.empty()) {
        const auto [t, i] = todo.back();
        todo.pop_back();
        const Key& k = tree.key(t);
        const std::string where = "key " + std::to_string(t) + " of the tree";
        if (index.name(i) != k.name) return where + ": its name";
        if (index.isLink(i) != k.link) return where + ": its link mark";
        const std::vector<Value>& values = index.values(i);
        if (values.size() != k.values.size()) return where + ": its number of values";
        for (size_t v = 0; v < values.size(); ++v)
            if (values[v].name != k.values[v].name || values[v].type != k.values[v].type ||
                values[v].data != k.values[v].data)
                return where + ": value " + std::to_string(v);
        std::vector<KeyId> before(k.subkeys.size(), kNoKey);
        for (size_t s = k.subkeys.size(); s-- > 0;)
            if (s % 2) before[s] = index.findSubkey(i, tree.key(k.subkeys[s]).name);
        const std::vector<KeyId> listed = index.subkeys(i);
        if (listed.size() != k.subkeys.size()) return where + ": its number of subkeys";
        for (size_t s = 0; s < listed.size(); ++s) {
            if (s % 2 && before[s] != listed[s])
                return where + ": subkey " + std::to_string(s) + " found first";
            if (index.findSubkey(i, tree.key(k.subkeys[s]).name) != listed[s])
                return where + ": subkey " + std::to_string(s) + " found after the list";
            if (index.parent(listed[s]) != i) return where + ": the parent of subkey " + std::to_string(s);
            todo.emplace_back(k.subkeys[s], listed[s]);
        }
    }
    if (index.keyCount() != tree.keyCount()) return "the number of keys";
    return "";
}

}  // namespace qorda::test
