#include "platform/text/utf16.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qorda {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUnit(std::string& out, char16_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

char32_t decodeUtf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    char32_t cp;
    char32_t min;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (text.size() - i < len) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || isHighSurrogate(cp) || isLowSurrogate(cp)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

std::string utf16leToUtf8(std::string_view bytes) {
    const size_t units = bytes.size() / 2;
    // ASCII, as most registry text is, straight into place; the rest unit by unit.
    std::string out(units, '\0');
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t k = 0;
#if defined(__SSE2__)
    // Eight units at a time while they are ASCII.
    const __m128i zero = _mm_setzero_si128(), beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; k + 8 <= units; k += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, beyondAscii), zero)) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + k), _mm_packus_epi16(v, v));
    }
#endif
    for (; k < units && b[2 * k + 1] == 0 && b[2 * k] < 0x80; ++k) out[k] = static_cast<char>(b[2 * k]);
    if (k == units) return out;
    out.resize(k);
    auto unitAt = [&](size_t k) -> char32_t {
        return static_cast<unsigned char>(bytes[2 * k]) | (static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
    };
    for (; k < units; ++k) {
        char32_t u = unitAt(k);
        if (isHighSurrogate(u) && k + 1 < units && isLowSurrogate(unitAt(k + 1))) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unitAt(k + 1) - 0xDC00));
            ++k;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        char32_t cp = decodeUtf8(text, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            appendUnit(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
            appendUnit(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            appendUnit(out, static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace qorda
