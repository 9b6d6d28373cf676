// Key and value names as a hive stores them: compressed (one byte per character, Latin-1) or
// UTF-16LE, compared the way Windows compares them (unit by unit after upper-casing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/regf/regf_layout.h"

namespace qorda::regf {

// Beyond ASCII through a table; ASCII, by far the most common, inline.
char16_t upcaseBeyondAscii(char16_t unit);
inline char16_t upcase(char16_t unit) {
    if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? static_cast<char16_t>(unit - 32) : unit;
    return upcaseBeyondAscii(unit);
}

// A stored name: its bytes and whether they are compressed.
struct StoredName {
    Bytes bytes;
    bool compressed = false;

    size_t units() const { return compressed ? bytes.size() : bytes.size() / 2; }
    char16_t unit(size_t i) const {
        return compressed ? bytes[i] : static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
};

std::string toUtf8(const StoredName& name);
// The upper-cased UTF-16 units of a UTF-8 name, for comparing with stored names.
std::u16string upcasedUnits(std::string_view utf8);
// The same into out, whose buffer a caller that converts many names keeps.
void upcasedUnits(std::string_view utf8, std::u16string& out);
// <0, 0, >0 as the stored name sorts before, with, or after the upper-cased units.
int compareUpcased(const StoredName& name, std::u16string_view upcased);
int compareUpcased(const StoredName& a, const StoredName& b);
// <0, 0, >0 as the first common units of name sort before, with or after those of upcased.
int comparePrefix(const StoredName& name, size_t common, std::u16string_view upcased);
inline bool equalsUpcased(const StoredName& name, std::u16string_view upcased) {
    return name.units() == upcased.size() && comparePrefix(name, upcased.size(), upcased) == 0;
}
// The hash an "lh" subkey list keeps for each name.
uint32_t nameHash(std::u16string_view upcased);

}  // namespace qorda::regf
