#include "platform/registry/regf/names.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/registry/regf/upcase_table.h"
#include "platform/text/utf16.h"

namespace qorda::regf {
namespace {

char16_t upcaseAscii(unsigned char c) {
    return static_cast<char16_t>(c - (static_cast<unsigned>(c - 'a') < 26u ? 32 : 0));
}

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
    const auto* b = name.bytes.data();
    const size_t n = name.bytes.size();
    if (!name.compressed) return utf16leToUtf8(std::string_view(reinterpret_cast<const char*>(b), n));
    // Latin-1: ASCII, as most names are, is its own UTF-8 (told eight bytes at a time).
    size_t ascii = 0;
    for (uint64_t word = 0; ascii + 8 <= n; ascii += 8) {
        std::memcpy(&word, b + ascii, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (ascii < n && b[ascii] < 0x80) ++ascii;
    std::string out(reinterpret_cast<const char*>(b), ascii);
    if (ascii == n) return out;
    out.reserve(ascii + 2 * (n - ascii));
    for (size_t i = ascii; i < n; ++i) appendUtf8(out, b[i]);
    return out;
}

std::u16string upcasedUnits(std::string_view utf8) {
    std::u16string out;
    upcasedUnits(utf8, out);
    return out;
}

void upcasedUnits(std::string_view utf8, std::u16string& out) {
    out.resize(utf8.size());
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    char16_t* units = out.data();
    // ASCII, as most names are, sixteen bytes at a time (the last ones through a copy).
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), afterZ = _mm_set1_epi8('z' + 1),
                  beforeA = _mm_set1_epi8('a' - 1);
    auto sixteen = [&](const unsigned char* from, char16_t* to) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (_mm_movemask_epi8(v)) return false;  // not ASCII
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, beforeA), _mm_cmplt_epi8(v, afterZ));
        v = _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(v, zero));
        return true;
    };
    for (; i + 16 <= utf8.size(); i += 16)
        if (!sixteen(in + i, units + i)) break;
    if (i + 16 > utf8.size() && i < utf8.size()) {
        unsigned char tail[16] = {};
        char16_t done[16];
        std::memcpy(tail, in + i, utf8.size() - i);
        if (sixteen(tail, done)) {
            std::memcpy(units + i, done, 2 * (utf8.size() - i));
            i = utf8.size();
        }
    }
#endif
    for (; i < utf8.size() && in[i] < 0x80; ++i) units[i] = upcaseAscii(in[i]);
    if (i == utf8.size()) return;
    const std::string le = utf8ToUtf16le(utf8);
    out.assign(le.size() / 2, u'\0');
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = upcase(static_cast<char16_t>(static_cast<unsigned char>(le[2 * k]) |
                                              (static_cast<unsigned char>(le[2 * k + 1]) << 8)));
}

namespace {

// <0, 0, >0 as the first units of name sort before, with or after upcased. A unit equal to the
// upper-cased one needs no upper-casing: upper-casing maps its results onto themselves.
template <class UnitAt>
int compareUnits(UnitAt unitAt, size_t common, const char16_t* upcased) {
    for (size_t i = 0; i < common; ++i) {
        char16_t a = unitAt(i);
        if (a == upcased[i]) continue;
        a = upcase(a);
        if (a != upcased[i]) return a < upcased[i] ? -1 : 1;
    }
    return 0;
}

}  // namespace

int comparePrefix(const StoredName& name, size_t common, std::u16string_view upcased) {
    const unsigned char* b = name.bytes.data();
    size_t same = 0;
#if defined(__SSE2__)
    // Stored bytes that equal the units sought, sixteen at a time: the rest from the first that
    // differs.
    if (name.compressed) {
        const __m128i zero = _mm_setzero_si128();
        for (; same + 16 <= common; same += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + same));
            const auto* u = reinterpret_cast<const __m128i*>(upcased.data() + same);
            const __m128i eq =
                _mm_and_si128(_mm_cmpeq_epi16(_mm_unpacklo_epi8(v, zero), _mm_loadu_si128(u)),
                              _mm_cmpeq_epi16(_mm_unpackhi_epi8(v, zero), _mm_loadu_si128(u + 1)));
            if (_mm_movemask_epi8(eq) != 0xFFFF) break;
        }
    }
#endif
    b += name.compressed ? same : 2 * same;
    common -= same;
    upcased.remove_prefix(same);
    if (name.compressed)
        return compareUnits([b](size_t i) -> char16_t { return b[i]; }, common, upcased.data());
    return compareUnits([b](size_t i) { return static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8)); },
                        common, upcased.data());
}

int compareUpcased(const StoredName& name, std::u16string_view upcased) {
    const size_t n = name.units();
    if (const int c = comparePrefix(name, std::min(n, upcased.size()), upcased)) return c;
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
