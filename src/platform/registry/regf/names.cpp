#include "platform/registry/regf/names.h"

#include <algorithm>

#include "platform/registry/regf/upcase_table.h"
#include "platform/text/utf16.h"

namespace qorda::regf {
namespace {

char16_t upcaseFromTable(char16_t unit) {
    const UpcasePair* end = kUpcasePairs + kUpcasePairCount;
    const UpcasePair* at =
        std::lower_bound(kUpcasePairs, end, unit, [](const UpcasePair& p, char16_t u) { return p.from < u; });
    return at != end && at->from == unit ? at->to : unit;
}

}  // namespace

char16_t upcaseBeyondAscii(char16_t unit) {
    return upcaseFromTable(unit);
}

std::string toUtf8(const StoredName& name) {
    if (!name.compressed)
        return utf16leToUtf8(
            std::string_view(reinterpret_cast<const char*>(name.bytes.data()), name.bytes.size()));
    std::string out(reinterpret_cast<const char*>(name.bytes.data()), name.bytes.size());
    const auto ascii = [](unsigned char c) { return c < 0x80; };
    if (std::all_of(name.bytes.begin(), name.bytes.end(), ascii)) return out;
    out.clear();
    for (unsigned char c : name.bytes) appendUtf8(out, c);
    return out;
}

std::u16string upcasedUnits(std::string_view utf8) {
    std::u16string out;
    upcasedUnits(utf8, out);
    return out;
}

void upcasedUnits(std::string_view utf8, std::u16string& out) {
    out.resize(utf8.size());
    size_t i = 0;
    for (; i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80; ++i)
        out[i] = upcase(static_cast<unsigned char>(utf8[i]));
    if (i == utf8.size()) return;  // ASCII, as most names are
    const std::string le = utf8ToUtf16le(utf8);
    out.assign(le.size() / 2, u'\0');
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = upcase(static_cast<char16_t>(static_cast<unsigned char>(le[2 * k]) |
                                              (static_cast<unsigned char>(le[2 * k + 1]) << 8)));
}

bool equalsUpcased(const StoredName& name, std::u16string_view upcased) {
    if (name.units() != upcased.size()) return false;
    for (size_t i = 0; i < upcased.size(); ++i)
        if (upcase(name.unit(i)) != upcased[i]) return false;
    return true;
}

int compareUpcased(const StoredName& name, std::u16string_view upcased) {
    const size_t n = name.units();
    const size_t common = std::min(n, upcased.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = upcase(name.unit(i));
        if (a != upcased[i]) return a < upcased[i] ? -1 : 1;
    }
    return n < upcased.size() ? -1 : (n > upcased.size() ? 1 : 0);
}

int compareUpcased(const StoredName& a, const StoredName& b) {
    const size_t n = a.units(), m = b.units();
    for (size_t i = 0; i < n && i < m; ++i) {
        const char16_t x = upcase(a.unit(i)), y = upcase(b.unit(i));
        if (x != y) return x < y ? -1 : 1;
    }
    return n < m ? -1 : (n > m ? 1 : 0);
}

uint32_t nameHash(std::u16string_view upcased) {
    uint32_t h = 0;
    for (char16_t u : upcased) h = h * 37 + u;
    return h;
}

}  // namespace qorda::regf
