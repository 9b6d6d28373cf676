#include "platform/ini/ini_text_encoding.h"

#include <cstdint>

namespace qorda {
namespace {

void putUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void putUnit(std::string& out, uint32_t unit, bool littleEndian) {
    char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    if (littleEndian) {
        out.push_back(lo);
        out.push_back(hi);
    } else {
        out.push_back(hi);
        out.push_back(lo);
    }
}

// Decodes one UTF-8 sequence at text[i]; surrogate code points (from lone surrogates) are
// accepted so that they go back as they came. Returns 0 for an invalid byte.
size_t nextCodePoint(std::string_view text, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return 0;
    cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF) return 0;
    return len;
}

}  // namespace

IniEncoding detectIniEncoding(std::string_view raw) {
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') return IniEncoding::Utf16Le;
    if (raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF') return IniEncoding::Utf16Be;
    return IniEncoding::Bytes;
}

std::string decodeIniText(std::string raw) {
    const IniEncoding enc = detectIniEncoding(raw);
    if (enc == IniEncoding::Bytes) return raw;
    const bool le = enc == IniEncoding::Utf16Le;
    const size_t units = raw.size() / 2;
    const auto unit = [&](size_t k) {
        auto a = static_cast<unsigned char>(raw[2 * k]), b = static_cast<unsigned char>(raw[2 * k + 1]);
        return le ? static_cast<uint32_t>(a | (b << 8)) : static_cast<uint32_t>((a << 8) | b);
    };
    std::string out;
    out.reserve(raw.size());
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unit(k);
        if (u >= 0xD800 && u < 0xDC00 && k + 1 < units) {
            uint32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo < 0xE000) {
                putUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        putUtf8(out, u);  // the mark U+FEFF becomes the UTF-8 mark
    }
    return out;
}

std::string encodeIniText(std::string_view text, IniEncoding encoding) {
    if (encoding == IniEncoding::Bytes) return std::string(text);
    const bool le = encoding == IniEncoding::Utf16Le;
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t len = nextCodePoint(text, i, cp);
        if (len == 0) {
            cp = 0xFFFD;
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            putUnit(out, 0xD800 + (cp >> 10), le);
            putUnit(out, 0xDC00 + (cp & 0x3FF), le);
        } else {
            putUnit(out, cp, le);
        }
    }
    return out;
}

}  // namespace qorda
