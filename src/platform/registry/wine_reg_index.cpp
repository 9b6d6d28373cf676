#include "platform/registry/wine_reg_index.h"

#include <string.h>  // memrchr
#include <algorithm>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_parse.h"

namespace qorda::winereg {
namespace {

std::string_view afterBlanks(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    return line.substr(i);
}

// How many bytes a and b share at their start, sixteen or eight at a time.
size_t commonPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + i));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (differ) return i + static_cast<size_t>(__builtin_ctz(differ));
    }
    // The rest as the last sixteen bytes, overlapping those compared.
    if (i < n && n >= 16) {
        const size_t at = n - 16;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data() + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + at));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        return differ ? at + static_cast<size_t>(__builtin_ctz(differ)) : n;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// How many line breaks text holds, eight bytes at a time.
size_t countLineBreaks(std::string_view text) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL, kBreaks = 0x0a0a0a0a0a0a0a0aULL;
    size_t count = 0, i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        x ^= kBreaks;  // a zero byte for each line break
        // The top bit of each byte that is zero, and of no other.
        const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += static_cast<size_t>(__builtin_popcountll(zero));
    }
    for (; i < text.size(); ++i) count += text[i] == '\n';
    return count;
}

// Where the plain names of a key line end (offsets of their separators, and of the "]" last):
// names up to the first "]" that are ASCII and hold backslashes only in pairs (the separator), so
// that each stands for itself. False when they are not plain.
bool splitPlainNames(std::string_view line, size_t from, size_t close, std::vector<size_t>& stops) {
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    size_t i = from;
    for (; i + 8 <= close; i += 8) {
        uint64_t x;
        std::memcpy(&x, line.data() + i, 8);
        if (x & kHigh) return false;
    }
    for (; i < close; ++i)
        if (static_cast<unsigned char>(line[i]) >= 0x80) return false;
    stops.clear();
    for (size_t at = from;;) {
        const void* b = std::memchr(line.data() + at, '\\', close - at);
        if (!b) break;
        at = static_cast<size_t>(static_cast<const char*>(b) - line.data());
        if (at + 1 >= close || line[at + 1] != '\\') return false;
        stops.push_back(at);
        at += 2;
    }
    stops.push_back(close);
    return true;
}

// compareNames for two names of ASCII.
int compareAscii(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = commonPrefix(a, b); i < n; ++i) {
        if (a[i] == b[i]) continue;
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ASCII text as UTF-16 units into out.
void widenAscii(std::string_view s, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.data() + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
    }
#endif
    for (; i < s.size(); ++i) out[i] = static_cast<char16_t>(s[i]);
}

// Where in 64 bytes of text from base (fewer at its end) the line breaks and the "[" stand, one
// bit a byte, and whether a NUL byte is among them.
struct Marks {
    uint64_t breaks = 0;
    uint64_t brackets = 0;
    bool nul = false;
};

Marks marksOf(std::string_view text, size_t base) {
    Marks m;
    const size_t len = std::min<size_t>(64, text.size() - base);
#if defined(__SSE2__)
    if (len == 64) {
        const __m128i breaks = _mm_set1_epi8('\n'), brackets = _mm_set1_epi8('['), zero = _mm_setzero_si128();
        const char* p = text.data() + base;
        auto mask = [](__m128i v, __m128i c) {
            return uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)))};
        };
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        m.breaks =
            mask(v0, breaks) | mask(v1, breaks) << 16 | mask(v2, breaks) << 32 | mask(v3, breaks) << 48;
        m.brackets = mask(v0, brackets) | mask(v1, brackets) << 16 | mask(v2, brackets) << 32 |
                     mask(v3, brackets) << 48;
        const __m128i zeros = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v0, zero), _mm_cmpeq_epi8(v1, zero)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v2, zero), _mm_cmpeq_epi8(v3, zero)));
        const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(zeros));
        m.nul = nul != 0;
        return m;
    }
#endif
    for (size_t i = 0; i < len; ++i) {
        const char c = text[base + i];
        m.breaks |= uint64_t{c == '\n'} << i;
        m.brackets |= uint64_t{c == '['} << i;
        m.nul = m.nul || c == 0;
    }
    return m;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The marks of four blocks of 64 bytes at once, where the processor has AVX2 (most do): the
// scan's first step then costs half the instructions.
constexpr bool kWideMarks = true;

__attribute__((target("avx2"))) void wideMarksOf(const char* p, Marks (&m)[4]) {
    const __m256i breaks = _mm256_set1_epi8('\n'), brackets = _mm256_set1_epi8('['),
                  zero = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * k));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * k + 32));
        m[k].breaks = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, breaks)))} |
                      uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, breaks)))}
                          << 32;
        m[k].brackets =
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, brackets)))} |
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, brackets)))} << 32;
        const __m256i zeros = _mm256_or_si256(_mm256_cmpeq_epi8(lo, zero), _mm256_cmpeq_epi8(hi, zero));
        m[k].nul = !_mm256_testz_si256(zeros, zeros);
    }
}

bool haveWideMarks() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#else
constexpr bool kWideMarks = false;
void wideMarksOf(const char*, Marks (&)[4]) {}
bool haveWideMarks() {
    return false;
}
#endif

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Where the "]" of a key path (s from its "[", avail bytes) stands, when its names from offset
// from on are plain: ASCII, backslashes only in the separator "\\\\", no name empty; 0 when
// they are not. The bytes before from are known to be plain, a name beginning at from when a
// separator or the "[" stands just before.
size_t plainPathEnd(const char* s, size_t avail, size_t from) {
    size_t nameAt = (from == 1 || s[from - 1] == '\\') ? from : 0;  // where the name being read begins
    size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the separators one by one, the other bytes by their masks.
    while (i + 17 <= avail) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const unsigned close =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(']'))));
        const unsigned bad =
            static_cast<unsigned>(_mm_movemask_epi8(v)) |
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))) |
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const unsigned stop = close | bad;
        const unsigned limit = stop ? static_cast<unsigned>(__builtin_ctz(stop)) : 16;
        unsigned backslashes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')))) &
            ((1u << limit) - 1);
        size_t next = i + 16;
        while (backslashes) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(backslashes));
            const size_t at = i + k;
            if (at == nameAt || s[at + 1] != '\\') return 0;  // a backslash that is no separator
            nameAt = at + 2;
            backslashes &= ~(3u << k);
            if (k == 15) next = at + 2;  // the separator's second backslash is the next block's first
        }
        if (stop) {
            const size_t end = i + limit;
            return (close >> limit & 1) && end != nameAt ? end : 0;
        }
        i = next;
    }
#endif
    for (;; ++i) {
        if (i >= avail) return 0;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ']') return i == nameAt ? 0 : i;
        if (c == '\\') {
            if (i == nameAt || i + 1 >= avail || s[i + 1] != '\\') return 0;
            nameAt = i + 2;
            ++i;
            continue;
        }
        if (c >= 0x80 || c == '\n' || c == 0) return 0;
    }
}

// The order of two key paths of plain names, each from its "[" (ended by "]", names separated by
// "\\\\"), that are the same up to offset at, where neither stands inside a separator: as
// wineserver orders keys (name by name with compareNames; a key before its subkeys).
int comparePaths(const char* a, const char* b, size_t at) {
    for (size_t i = at;; ++i) {
        const char x = a[i], y = b[i];
        const bool endX = x == '\\' || x == ']', endY = y == '\\' || y == ']';
        if (endX || endY) {
            if (!endX) return 1;  // b's name is a's cut short
            if (!endY) return -1;
            if (x == ']') return y == ']' ? 0 : -1;
            if (y == ']') return 1;
            ++i;  // on to the next names, past both separators
            continue;
        }
        const char fx = foldAscii(x), fy = foldAscii(y);
        if (fx != fy) return static_cast<unsigned char>(fx) < static_cast<unsigned char>(fy) ? -1 : 1;
    }
}

}  // namespace

WineRegIndex::WineRegIndex() {
    keys_.emplace_back();
}

WineRegIndex::WineRegIndex(std::string text) : owned_(std::move(text)) {
    keys_.emplace_back();
    scan();
}

WineRegIndex::WineRegIndex(GuardedMapping file) : mapped_(std::move(file)) {
    keys_.emplace_back();
    scan();
}

WineRegIndex::WineRegIndex(const Tree& tree, std::string text, const std::vector<Section>& sections)
    : owned_(std::move(text)), isRegistry_(true), relativeTo_(tree.relativeTo()) {
    keys_.emplace_back();
    for (KeyId id = 1; id < tree.keyCount(); ++id) addKey(tree.key(id).parent, tree.key(id).name);
    for (KeyId id = 0; id < tree.keyCount(); ++id) {
        const Key& k = tree.key(id);
        if (!k.subkeys.empty()) {
            keys_[id].subkeys = static_cast<uint32_t>(subkeyLists_.size());
            subkeyLists_.push_back(k.subkeys);
        }
    }
    for (const Section& s : sections) sections_[addSection(s.key, s.begin)].end = s.end;
}

void WineRegIndex::scan() {
    LineReader lines(text());
    error_ = readFileHeader(lines);
    if (!error_.empty()) return;
    isRegistry_ = true;
    const std::string_view text = this->text();
    const size_t n = text.size();
    const size_t afterHeader = lines.position();

    // The lines before the first key line, each read: the relative-to line is among them, and
    // values there belong to no key (their hex data continues nowhere).
    size_t firstKey = n;
    std::string_view line;
    bool nul = false;
    while (lines.next(line, nul)) {
        const std::string_view rest = afterBlanks(line);
        if (rest.empty()) continue;
        switch (rest[0]) {
            case '[':
                firstKey = lines.lineStart();
                break;
            case '@':
            case '"':
                addProblem(lines.number(), kValueOutsideKey);
                break;
            case '#':
                break;
            case ';': {
                constexpr std::string_view kRelative = ";; All keys relative to ";
                if (!relativeTo_ && rest.substr(0, kRelative.size()) == kRelative)
                    relativeTo_ = std::string(rest.substr(kRelative.size()));
                break;
            }
            default:
                addProblem(lines.number(), kNotALine);
                break;
        }
        if (firstKey != n) break;
    }
    exactAt_ = firstKey;

    if (scanKeyLines(afterHeader, firstKey)) {
        fromLines_ = true;
        IndexedKey& root = keys_[kRootKey];
        root.listed = false;
        root.lineEnd = static_cast<uint32_t>(lines_.size());
        root.childAt = 1;
    } else {
        lines_ = {};
        exactAt_ = firstKey;
        exactContinued_ = false;
        exactInKey_ = false;
        scanWhole(afterHeader, firstKey);
    }
    // Wine ends every file with a line break.
    if (n > afterHeader && text.back() != '\n')
        addProblem(lineOf(n), kCutOff);
    else if (n == afterHeader && lines.cutOff())
        addProblem(1, kCutOff);
}

void WineRegIndex::scanWhole(size_t afterHeader, size_t firstKey) {
    const std::string_view text = this->text();
    const size_t n = text.size();
    // Room for what files as Wine writes them hold (a key for every 60 bytes or more, names a
    // third of the text), so that nothing is copied as it grows; pages never touched cost nothing.
    keys_.reserve(n / 60 + 16);
    sections_.reserve(n / 60 + 16);
    names_.reserve(n / 3);

    // Every line that holds a NUL byte; the header line is read as the reader reads it.
    for (size_t at = afterHeader; at < n;) {
        const void* nul = std::memchr(text.data() + at, 0, n - at);
        if (!nul) break;
        const size_t hit = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
        const void* nl = ::memrchr(text.data(), '\n', hit);
        const size_t start = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1 : 0;
        addProblem(lineOf(start), kNulByte);
        const void* next = std::memchr(text.data() + hit, '\n', n - hit);
        at = next ? static_cast<size_t>(static_cast<const char*>(next) - text.data()) + 1 : n;
    }

    KeyId key = kNoKey;
    uint32_t open = kNone;  // the section being read
    // The last key line, and for each of its components the offset past its separator and the
    // key it leads to: files come sorted, so a key line mostly begins as the one before, and the
    // components within the bytes both share need no second look.
    std::string_view lastLine;
    size_t lastClose = 0;  // where the last key line's "]" stands
    std::vector<std::pair<size_t, KeyId>> lastParts;
    std::vector<size_t> ends, stops;
    std::u16string scratch;
    size_t nextNul = 0;  // the first NUL byte at or after the line looked at, or n
    // A key line is a "[" after nothing but blanks at the start of a line that continues no hex
    // data.
    for (size_t pos = firstKey; pos < n;) {
        const void* bracket = std::memchr(text.data() + pos, '[', n - pos);
        if (!bracket) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(bracket) - text.data());
        pos = at + 1;
        size_t start = at;
        while (start > 0 && text[start - 1] != '\n' && isSpace(text[start - 1])) --start;
        if ((start > 0 && text[start - 1] != '\n') || continuesData(start)) continue;

        const void* nl = std::memchr(text.data() + at, '\n', n - at);
        const size_t lineEnd = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) : n;
        const size_t next = nl ? lineEnd + 1 : n;
        pos = next;
        std::string_view rest = text.substr(at, lineEnd - at);
        if (nextNul < at) {
            const void* nul = std::memchr(text.data() + at, 0, n - at);
            nextNul = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data()) : n;
        }
        if (nextNul < lineEnd) rest = rest.substr(0, nextNul - at);
        while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);

        if (open != kNone) sections_[open].end = static_cast<uint32_t>(start);
        open = kNone;
        if (!orphans_.empty() && orphans_.back().second == kNone)
            orphans_.back().second = static_cast<uint32_t>(start);
        const size_t common = commonPrefix(rest, lastLine);
        size_t kept = 0;
        // Only components the last line ended with a separator are shared: a key line that
        // repeats the one before (or goes past its "]") reads its last component again.
        while (kept < lastParts.size() && lastParts[kept].first <= common &&
               lastParts[kept].first <= lastClose)
            ++kept;
        const size_t from = kept ? lastParts[kept - 1].first : 1;
        // Mostly what follows the shared components is plain ASCII names, each ended by "\\\\"
        // (an escaped backslash, the separator) and the last by the "]": taken as they stand.
        size_t close = 0;
        if (const void* end = std::memchr(rest.data() + from, ']', rest.size() - from)) {
            close = static_cast<size_t>(static_cast<const char*>(end) - rest.data());
            if (splitPlainNames(rest, from, close, stops)) {
                lastParts.resize(kept);
                key = kept ? lastParts.back().second : kRootKey;
                size_t begin = from;
                for (size_t stop : stops) {
                    if (stop > begin) key = addPlainSubkey(key, rest.substr(begin, stop - begin));
                    begin = stop == close ? close + 1 : stop + 2;
                    lastParts.emplace_back(begin, key);
                }
                lastLine = rest;
                lastClose = close;
                open = addSection(key, static_cast<uint32_t>(next));
                exactAt_ = next;
                exactContinued_ = false;
                exactInKey_ = true;
                continue;
            }
        }
        ends.clear();
        if (!splitKeyLine(rest, from, ends, close)) {
            addProblem(lineOf(start), kBadKeyLine);
            key = kNoKey;
            orphans_.emplace_back(static_cast<uint32_t>(next), kNone);
        } else {
            lastParts.resize(kept);
            key = kept ? lastParts.back().second : kRootKey;
            size_t begin = from;
            for (size_t end : ends) {
                const size_t stop = end == close + 1 ? close : end - 2;
                forEachPartOf(rest.substr(begin, stop - begin), scratch,
                              [&](std::u16string_view part) { key = addSubkey(key, part); });
                lastParts.emplace_back(end, key);
                begin = end;
            }
            lastLine = rest;
            lastClose = close;
            open = addSection(key, static_cast<uint32_t>(next));
        }
        exactAt_ = next;
        exactContinued_ = false;
        exactInKey_ = key != kNoKey;
    }
    if (open != kNone) sections_[open].end = static_cast<uint32_t>(n);
    if (!orphans_.empty() && orphans_.back().second == kNone)
        orphans_.back().second = static_cast<uint32_t>(n);
}

bool WineRegIndex::scanKeyLines(size_t afterHeader, size_t firstKey) {
    const std::string_view text = this->text();
    const size_t n = text.size();
    // A NUL byte cuts its line short, which only the whole reading reports.
    if (std::memchr(text.data() + afterHeader, 0, firstKey - afterHeader)) return false;
    lines_.reserve(n / 64 + 16);  // room for a key line every 64 bytes; more is copied once
    size_t pathLen = 0;
    // A key line is a "[" after nothing but blanks at the start of a line that continues no hex
    // data. The text is looked at 64 bytes at a time, for its line breaks and "[".
    uint64_t afterBreak = 1;  // whether the byte before the block ends a line (firstKey starts one)
    auto takeBlock = [&](size_t base, const Marks& m) {
        const uint64_t lineStarts = (m.breaks << 1) | afterBreak;
        afterBreak = m.breaks >> 63;
        for (uint64_t b = m.brackets; b; b &= b - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctzll(b));
            const size_t at = base + bit;
            size_t start = at;
            if (!(lineStarts >> bit & 1)) {
                while (start > 0 && text[start - 1] != '\n' && isSpace(text[start - 1])) --start;
                if (start == at || text[start - 1] != '\n') continue;
            }
            // Most key lines follow an empty line, which continues nothing.
            if ((start < 2 || text[start - 2] != '\n') && continuesData(start)) continue;
            if (!takeKeyLine(text, at, pathLen)) return false;
            // The lines from here belong to a key; the key line itself continues nothing.
            exactAt_ = start;
            exactContinued_ = false;
            exactInKey_ = true;
        }
        return true;
    };
    const bool wide = kWideMarks && haveWideMarks();
    for (size_t base = firstKey; base < n;) {
        Marks m[4];
        size_t blocks = 1;
        if (wide && n - base >= 256) {
            wideMarksOf(text.data() + base, m);
            blocks = 4;
        } else {
            m[0] = marksOf(text, base);
        }
        for (size_t k = 0; k < blocks; ++k, base += 64)
            if (m[k].nul || !takeBlock(base, m[k])) return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool WineRegIndex::takeKeyLine(std::string_view text, size_t at,
                                                             size_t& pathLen) {
    const char* s = text.data() + at;
    const size_t avail = text.size() - at;
    const char* last = lines_.empty() ? nullptr : text.data() + lines_.back();
    // Files come sorted, so a key line mostly begins as the one before: what both share was
    // looked at already.
    size_t from = 1;
#if defined(__SSE2__)
    // Most paths are short: both taken 32 bytes at once, and whatever this line's names hold past
    // where the two differ checked by masks. What it cannot settle is left to the steps below.
    if (last && pathLen <= 32 && avail >= 32 && size_t(text.data() + text.size() - last) >= 32) {
        auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        auto bits = [](__m128i lo, __m128i hi) {
            return static_cast<uint32_t>(_mm_movemask_epi8(lo)) | static_cast<uint32_t>(_mm_movemask_epi8(hi))
                                                                      << 16;
        };
        const __m128i a0 = load(s), a1 = load(s + 16), b0 = load(last), b1 = load(last + 16);
        const uint32_t differ = ~bits(_mm_cmpeq_epi8(a0, b0), _mm_cmpeq_epi8(a1, b1)) &
                                static_cast<uint32_t>((uint64_t{1} << pathLen) - 1);
        if (!differ) {  // the same path again
            lines_.push_back(static_cast<uint32_t>(at));
            return true;
        }
        const unsigned d = static_cast<unsigned>(__builtin_ctz(differ));
        const __m128i close = _mm_set1_epi8(']'), backslash = _mm_set1_epi8('\\'), nl = _mm_set1_epi8('\n');
        const uint32_t closes = bits(_mm_cmpeq_epi8(a0, close), _mm_cmpeq_epi8(a1, close)) & (~0u << d);
        const uint32_t odd = bits(a0, a1) |
                             bits(_mm_cmpeq_epi8(a0, backslash), _mm_cmpeq_epi8(a1, backslash)) |
                             bits(_mm_cmpeq_epi8(a0, nl), _mm_cmpeq_epi8(a1, nl));
        if (closes && !(last[d - 1] == '\\' && last[d] == '\\')) {
            const unsigned end = static_cast<unsigned>(__builtin_ctz(closes));
            const bool plain = !(odd & ((1u << end) - 1) & (~0u << d)) && !(end == d && s[d - 1] == '\\');
            if (plain) {
                // Mostly the first byte that differs decides, a letter or digit in both names.
                const char x = last[d], y = s[d];
                const char fx = foldAscii(x), fy = foldAscii(y);
                const bool names = x != '\\' && x != ']' && y != '\\' && y != ']';
                if (names && fx != fy ? static_cast<unsigned char>(fx) > static_cast<unsigned char>(fy)
                                      : comparePaths(last, s, d) > 0)
                    return false;
                lines_.push_back(static_cast<uint32_t>(at));
                pathLen = end + 1;
                return true;
            }
        }
    }
#endif
    if (last) {
        from = commonPrefix(std::string_view(s, std::min(avail, pathLen)), std::string_view(last, pathLen));
        if (from == pathLen) {  // the same path again
            lines_.push_back(static_cast<uint32_t>(at));
            return true;
        }
        // The last line's separator begins just before: this line has a lone backslash.
        if (last[from - 1] == '\\' && last[from] == '\\') return false;
    }
    const size_t close = plainPathEnd(s, avail, from);
    if (close == 0 || (last && comparePaths(last, s, from) > 0)) return false;
    lines_.push_back(static_cast<uint32_t>(at));
    pathLen = close + 1;
    return true;
}

std::string_view WineRegIndex::nameInLine(uint32_t line, uint32_t at) const {
    const std::string_view text = this->text();
    // Bounded by the text, should the file have been cut short meanwhile (it then reads zeros).
    const size_t from = std::min(size_t{lines_[line]} + at, text.size());
    size_t end = from;
#if defined(__SSE2__)
    while (end + 16 <= text.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8(']'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(stops)))
            return text.substr(from, end + static_cast<size_t>(__builtin_ctz(m)) - from);
        end += 16;
    }
#endif
    while (end < text.size() && text[end] != '\\' && text[end] != ']' && text[end] != '\n' && text[end] != 0)
        ++end;
    return text.substr(from, end - from);
}

uint32_t WineRegIndex::endOfName(uint32_t lo, uint32_t hi, uint32_t at) const {
    // The lines of one name follow each other: a step that doubles, then halving.
    const std::string_view name = nameInLine(lo, at);
    auto same = [&](uint32_t line) { return compareAscii(nameInLine(line, at), name) == 0; };
    uint32_t known = lo;  // the lines up to here have the name
    uint32_t limit = hi;  // this one has not, or it is hi
    for (uint64_t step = 1;; step *= 2) {
        if (known + step >= hi) break;
        const uint32_t probe = static_cast<uint32_t>(known + step);
        if (!same(probe)) {
            limit = probe;
            break;
        }
        known = probe;
    }
    uint32_t a = known + 1, b = limit;
    while (a < b) {
        const uint32_t mid = a + (b - a) / 2;
        if (same(mid))
            a = mid + 1;
        else
            b = mid;
    }
    return a;
}

KeyId WineRegIndex::makeKey(KeyId parent, uint32_t lo, uint32_t hi) {
    const uint32_t at = keys_[parent].childAt;
    const std::string_view name = nameInLine(lo, at);
    IndexedKey k;
    k.parent = parent;
    k.nameAt = static_cast<uint32_t>(name.data() - text().data());
    k.nameLen = static_cast<uint32_t>(name.size());
    k.nameInText = true;
    k.listed = false;
    k.lineBegin = lo;
    k.lineEnd = hi;
    k.childAt = at + k.nameLen + 2;
    // Its own lines come first, a key before its subkeys: the "]" follows the name there.
    const std::string_view text = this->text();
    const size_t close = at + name.size();
    uint32_t own = lo;
    while (own < hi && lines_[own] + close < text.size() && text[lines_[own] + close] == ']') ++own;
    k.ownEnd = own;
    keys_.push_back(k);
    return static_cast<KeyId>(keys_.size() - 1);
}

void WineRegIndex::listSubkeys(KeyId id) {
    const IndexedKey k = keys_[id];
    std::vector<KeyId> made;  // the subkeys made before, in order
    if (k.subkeys != kNone) made = std::move(subkeyLists_[k.subkeys]);
    std::vector<KeyId> subs;
    size_t next = 0;
    for (uint32_t line = k.ownEnd; line < k.lineEnd;) {
        const uint32_t end = endOfName(line, k.lineEnd, k.childAt);
        if (next < made.size() && keys_[made[next]].lineBegin == line)
            subs.push_back(made[next++]);
        else
            subs.push_back(makeKey(id, line, end));
        line = end;
    }
    if (k.subkeys == kNone) {
        keys_[id].subkeys = static_cast<uint32_t>(subkeyLists_.size());
        subkeyLists_.push_back(std::move(subs));
    } else {
        subkeyLists_[k.subkeys] = std::move(subs);
    }
    keys_[id].listed = true;
}

KeyId WineRegIndex::findInLines(KeyId parent, std::u16string_view name) {
    const IndexedKey p = keys_[parent];
    if (p.lastFound != kNoKey && compareNames(this->name(p.lastFound), name) == 0) return p.lastFound;
    // The names in the lines are ASCII: a name of ASCII is compared as it stands, any other made
    // UTF-16 for compareNames (which may fold a letter outside ASCII onto one inside).
    const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
    if (ascii) {
        asciiProbe_.resize(name.size());
        for (size_t i = 0; i < name.size(); ++i) asciiProbe_[i] = static_cast<char>(name[i]);
    }
    auto order = [&](uint32_t line) {
        const std::string_view inLine = nameInLine(line, p.childAt);
        if (ascii) return compareAscii(inLine, asciiProbe_);
        probe_.resize(inLine.size());
        widenAscii(inLine, probe_.data());
        return compareNames(probe_, name);
    };
    uint32_t a = p.ownEnd, b = p.lineEnd;
    while (a < b) {
        const uint32_t mid = a + (b - a) / 2;
        if (order(mid) < 0)
            a = mid + 1;
        else
            b = mid;
    }
    if (a == p.lineEnd || order(a) != 0) return kNoKey;
    if (p.subkeys == kNone) {
        keys_[parent].subkeys = static_cast<uint32_t>(subkeyLists_.size());
        subkeyLists_.emplace_back();
    }
    std::vector<KeyId>& made = subkeyLists_[keys_[parent].subkeys];
    const auto it = std::lower_bound(made.begin(), made.end(), a,
                                     [this](KeyId id, uint32_t line) { return keys_[id].lineBegin < line; });
    if (it != made.end() && keys_[*it].lineBegin == a) return keys_[parent].lastFound = *it;
    const ptrdiff_t place = it - made.begin();
    const KeyId id = makeKey(parent, a, endOfName(a, p.lineEnd, p.childAt));
    made.insert(made.begin() + place, id);
    return keys_[parent].lastFound = id;
}

std::u16string WineRegIndex::nameOf(KeyId id) const {
    const IndexedKey& k = keys_[id];
    if (!k.nameInText) return std::u16string(names_, k.nameAt, k.nameLen);
    std::u16string name(k.nameLen, u'\0');
    widenAscii(text().substr(k.nameAt, k.nameLen), name.data());
    return name;
}

bool WineRegIndex::continuesData(size_t start) {
    if (start == exactAt_) return exactContinued_;
    // Only a line with a backslash goes on in the next one; most key lines follow a blank line.
    const std::string_view text = this->text();
    if (start >= 2 && text[start - 2] == '\n') return false;
    // The line before starts at the last line known exactly or after it, so the search back stops
    // there: a checking build looks at the whole range it is given, at every key line.
    const size_t from = exactAt_ < start ? exactAt_ : 0;
    const void* nl = start >= 2 ? ::memrchr(text.data() + from, '\n', start - 1 - from) : nullptr;
    const size_t before = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1 : from;
    if (!std::memchr(text.data() + before, '\\', start - 1 - before)) return false;
    // Read the lines from where it is known, as the reader would, up to this one.
    LineReader lines(text.substr(exactAt_, start - exactAt_));
    std::string_view line;
    bool nul = false;
    while (lines.next(line, nul)) {
        if (exactContinued_) {
            exactContinued_ = checkContinuationLine(line) == LineCheck::kContinued;
            continue;
        }
        const std::string_view rest = afterBlanks(line);
        if (exactInKey_ && !rest.empty() && (rest[0] == '@' || rest[0] == '"'))
            exactContinued_ = checkValueLine(rest) == LineCheck::kContinued;
    }
    exactAt_ = start;
    return exactContinued_;
}

size_t WineRegIndex::lineOf(size_t offset) {
    if (offset < lineAt_) lineAt_ = breaksBefore_ = 0;
    breaksBefore_ += countLineBreaks(text().substr(lineAt_, offset - lineAt_));
    lineAt_ = offset;
    return breaksBefore_ + 1;
}

void WineRegIndex::addProblem(size_t line, std::string_view what) {
    auto rank = [](std::string_view w) { return w == kNulByte ? 0 : w == kCutOff ? 2 : 1; };
    const int r = rank(what);
    auto at = problems_.end();
    while (at != problems_.begin() &&
           (std::prev(at)->line > line || (std::prev(at)->line == line && rank(std::prev(at)->what) > r)))
        --at;
    problems_.insert(at, {line, std::string(what)});
}

KeyId WineRegIndex::addKey(KeyId parent, std::u16string_view name) {
    IndexedKey k;
    k.parent = parent;
    k.nameAt = static_cast<uint32_t>(names_.size());
    k.nameLen = static_cast<uint32_t>(name.size());
    names_.append(name);
    keys_.push_back(k);
    return static_cast<KeyId>(keys_.size() - 1);
}

KeyId WineRegIndex::addPlainSubkey(KeyId parent, std::string_view ascii) {
    if (keys_[parent].subkeys == kNone) {
        keys_[parent].subkeys = static_cast<uint32_t>(subkeyLists_.size());
        subkeyLists_.emplace_back().reserve(4);  // most keys have a few subkeys
    }
    const uint32_t list = keys_[parent].subkeys;
    size_t place = subkeyLists_[list].size();
    // Files come sorted: a name mostly goes after the last subkey, which it is compared with as
    // text when that name is still text too.
    bool decided = place == 0;
    if (!decided) {
        const IndexedKey& last = keys_[subkeyLists_[list].back()];
        if (last.nameInText) {
            const int order = compareAscii(ascii, text().substr(last.nameAt, last.nameLen));
            if (order == 0) return subkeyLists_[list].back();
            decided = order > 0;
        }
    }
    if (!decided) {
        scratch_.resize(ascii.size());
        widenAscii(ascii, scratch_.data());
        const auto [at, found] =
            locateSubkey(subkeyLists_[list], scratch_, [this](KeyId id) { return this->name(id); });
        if (found) return subkeyLists_[list][at];
        place = at;
    }
    IndexedKey k;
    k.parent = parent;
    k.nameAt = static_cast<uint32_t>(ascii.data() - text().data());
    k.nameLen = static_cast<uint32_t>(ascii.size());
    k.nameInText = true;
    keys_.push_back(k);
    const KeyId id = static_cast<KeyId>(keys_.size() - 1);
    std::vector<KeyId>& subs = subkeyLists_[list];
    if (place == subs.size())
        subs.push_back(id);
    else
        subs.insert(subs.begin() + static_cast<ptrdiff_t>(place), id);
    return id;
}

void WineRegIndex::widenName(IndexedKey& key) {
    const size_t at = names_.size();
    names_.resize(at + key.nameLen);
    widenAscii(text().substr(key.nameAt, key.nameLen), names_.data() + at);
    key.nameAt = static_cast<uint32_t>(at);
    key.nameInText = false;
}

KeyId WineRegIndex::addSubkey(KeyId parent, std::u16string_view name) {
    if (keys_[parent].subkeys == kNone) {
        keys_[parent].subkeys = static_cast<uint32_t>(subkeyLists_.size());
        subkeyLists_.emplace_back().reserve(4);  // most keys have a few subkeys
    }
    const uint32_t list = keys_[parent].subkeys;
    const auto [at, found] =
        locateSubkey(subkeyLists_[list], name, [this](KeyId id) { return this->name(id); });
    if (found) return subkeyLists_[list][at];
    const KeyId id = addKey(parent, name);
    std::vector<KeyId>& subs = subkeyLists_[list];
    subs.insert(subs.begin() + static_cast<ptrdiff_t>(at), id);
    return id;
}

uint32_t WineRegIndex::addSection(KeyId key, uint32_t begin) {
    const uint32_t at = static_cast<uint32_t>(sections_.size());
    sections_.push_back({begin, begin, kNone});
    IndexedKey& k = keys_[key];
    if (k.lastSection == kNone)
        k.firstSection = at;
    else
        sections_[k.lastSection].next = at;
    k.lastSection = at;
    return at;
}

const std::vector<KeyId>& WineRegIndex::subkeys(KeyId id) {
    static const std::vector<KeyId> kNoSubkeys;
    if (!keys_[id].listed) listSubkeys(id);
    return keys_[id].subkeys == kNone ? kNoSubkeys : subkeyLists_[keys_[id].subkeys];
}

KeyId WineRegIndex::findSubkey(KeyId parent, std::u16string_view name) {
    if (!keys_[parent].listed) return findInLines(parent, name);
    const std::vector<KeyId>& subs = subkeys(parent);
    const auto [at, found] = locateSubkey(subs, name, [this](KeyId id) { return this->name(id); });
    return found ? subs[at] : kNoKey;
}

const std::vector<Value>& WineRegIndex::values(KeyId id) {
    if (keys_[id].values == kNone) readKey(id);
    return values_[keys_[id].values];
}

bool WineRegIndex::isLink(KeyId id) {
    if (keys_[id].values == kNone) readKey(id);
    return keys_[id].link;
}

void WineRegIndex::readKey(KeyId id) {
    std::vector<Value> read;
    bool link = false;
    const IndexedKey& k = keys_[id];
    if (fromLines_) {
        // A section runs from the line after its key line to the line of the next key line.
        const std::string_view text = this->text();
        for (uint32_t line = k.lineBegin; line < k.ownEnd; ++line) {
            const void* nl = std::memchr(text.data() + lines_[line], '\n', text.size() - lines_[line]);
            const size_t begin =
                nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) + 1 : text.size();
            size_t end = text.size();
            if (line + 1 < lines_.size()) {
                end = lines_[line + 1];
                while (end > 0 && text[end - 1] != '\n' && isSpace(text[end - 1])) --end;
            }
            readSection(begin, std::max(begin, end), read, link);
        }
    } else {
        for (uint32_t s = k.firstSection; s != kNone; s = sections_[s].next)
            readSection(sections_[s].begin, sections_[s].end, read, link);
    }
    keys_[id].link = link;
    keys_[id].values = static_cast<uint32_t>(values_.size());
    values_.push_back(std::move(read));
}

void WineRegIndex::readSection(size_t begin, size_t end, std::vector<Value>& read, bool& link) {
    LineReader lines(text().substr(begin, end - begin));
    // The NUL bytes are known already.
    auto problem = [&](std::string_view what) { addProblem(lineOf(begin) - 1 + lines.number(), what); };
    std::string_view line;
    bool nul = false;
    while (lines.next(line, nul)) {
        const std::string_view rest = afterBlanks(line);
        if (rest.empty()) continue;
        switch (rest[0]) {
            case '@':
            case '"': {
                Value v;
                switch (parseValueLine(rest, lines, v, nullptr)) {
                    case ValueLine::kBadName:
                        problem(kBadValueName);
                        continue;
                    case ValueLine::kBadData:
                        problem(kBadValue);
                        v.type = 0;
                        v.data.clear();
                        break;
                    case ValueLine::kRead:
                        break;
                }
                setValueIn(read, std::move(v));
                break;
            }
            case '#':
                if (isLinkOption(rest))
                    link = true;
                else if (rest.substr(0, 7) == "#class=" && malformedClass(rest))
                    problem(kBadClass);
                break;
            case ';':
                break;
            default:
                problem(kNotALine);
                break;
        }
    }
}

void WineRegIndex::checkEveryLine() {
    // Keys made on the way are looked at too.
    for (KeyId id = 0; id < keys_.size(); ++id) {
        if (!keys_[id].listed) listSubkeys(id);
        if (keys_[id].values == kNone) readKey(id);
    }
    for (const auto& [begin, end] : orphans_) {
        LineReader lines(text().substr(begin, end - begin));
        std::string_view line;
        bool nul = false;
        while (lines.next(line, nul)) {
            const std::string_view rest = afterBlanks(line);
            if (rest.empty()) continue;
            const char c = rest[0];
            if (c == '@' || c == '"')
                addProblem(lineOf(begin) - 1 + lines.number(), kValueOutsideKey);
            else if (c != '#' && c != ';')
                addProblem(lineOf(begin) - 1 + lines.number(), kNotALine);
        }
    }
    orphans_.clear();
}

const Value* WineRegIndex::findValue(KeyId id, std::u16string_view name) {
    return findValueIn(values(id), name);
}

}  // namespace qorda::winereg
