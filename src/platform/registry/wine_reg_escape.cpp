#include "platform/registry/wine_reg_escape.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/text/utf16.h"

namespace qorda::winereg {
namespace {

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
}

// One UTF-8 sequence at s[i]: its code point (surrogates allowed, as their three-byte forms) and
// length; an invalid byte is U+FFFD of length 1.
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    uint32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, cp = b0 & 0x07;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    if (i + len > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = s[i + k];
        if ((b & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF) {
        cp = 0xFFFD;
        return 1;
    }
    return len;
}

constexpr char kControlEscapes[33] = ".......abtnvfr.............e....";

}  // namespace

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
unsigned hexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void appendHex(std::string& out, unsigned long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llx", width, v);
    out += buf;
}

bool parseEscaped(std::string_view s, size_t& i, char end, std::u16string& out) {
    const size_t n = s.size();
    while (i < n && (end == 0 || s[i] != end)) {
        // Most text is plain ASCII: taken a run at a time.
        size_t run = i;
        while (run < n && s[run] != end && s[run] != '\\' && static_cast<unsigned char>(s[run]) < 0x80 &&
               s[run])
            ++run;
        if (run > i) {
            const size_t at = out.size();
            out.resize(at + (run - i));
            for (size_t k = i; k < run; ++k) out[at + k - i] = static_cast<char16_t>(s[k]);
            i = run;
            continue;
        }
        if (s[i] == '\\') {
            if (++i >= n) return false;
            const char e = s[i];
            char16_t simple = 0;
            switch (e) {
                case 'a':
                    simple = u'\a';
                    break;
                case 'b':
                    simple = u'\b';
                    break;
                case 'e':
                    simple = 0x1B;
                    break;
                case 'f':
                    simple = u'\f';
                    break;
                case 'n':
                    simple = u'\n';
                    break;
                case 'r':
                    simple = u'\r';
                    break;
                case 't':
                    simple = u'\t';
                    break;
                case 'v':
                    simple = u'\v';
                    break;
                default:
                    break;
            }
            if (simple) {
                out += simple;
                ++i;
                continue;
            }
            if (e == 'x') {
                ++i;
                if (i >= n || !isHexDigit(s[i])) {
                    out += u'x';
                    continue;
                }
                unsigned v = 0;
                for (int k = 0; k < 4 && i < n && isHexDigit(s[i]); ++k) v = v * 16 + hexValue(s[i++]);
                out += static_cast<char16_t>(v);
                continue;
            }
            if (e >= '0' && e <= '7') {
                unsigned v = 0;
                for (int k = 0; k < 3 && i < n && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
                out += static_cast<char16_t>(v);
                continue;
            }
            // Any other escaped character stands for itself: \\ \" \[ \].
        }
        uint32_t cp;
        i += decodeUtf8(s, i, cp);
        appendCodePoint(out, cp);
    }
    if (end == 0) return true;
    if (i >= n) return false;
    ++i;
    return true;
}

bool skipEscaped(std::string_view s, size_t& i, char end) {
    // An escape takes the character after the backslash with it, and what may follow that (hex
    // or octal digits, the rest of a UTF-8 sequence) is never the end character. So an end
    // character is escaped exactly when an odd run of backslashes stands before it.
    const size_t n = s.size();
    size_t from = i;
    while (from < n) {
        const void* hit = std::memchr(s.data() + from, end, n - from);
        if (!hit) return false;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
        size_t run = 0;
        while (at - run > i && s[at - run - 1] == '\\') ++run;
        if (run % 2 == 0) {
            i = at + 1;
            return true;
        }
        from = at + 1;
    }
    return false;
}

size_t dumpEscaped(std::string& out, std::u16string_view units, const char* esc, bool skipTerminator) {
    const size_t start = out.size();
    const size_t n = units.size();
    for (size_t k = 0; k < n; ++k) {
        const char16_t c = units[k];
        const bool more = k + 1 < n;
        if (c > 127) {
            out += "\\x";
            const bool hexFollows = more && units[k + 1] < 128 && isHexDigit(static_cast<char>(units[k + 1]));
            appendHex(out, c, hexFollows ? 4 : 0);
        } else if (c < 32) {
            if (c == 0 && !more && skipTerminator) continue;
            out += '\\';
            if (kControlEscapes[c] != '.') {
                out += kControlEscapes[c];
            } else {
                char buf[8];
                const bool octalFollows = more && units[k + 1] >= '0' && units[k + 1] <= '7';
                std::snprintf(buf, sizeof buf, octalFollows ? "%03o" : "%o", static_cast<unsigned>(c));
                out += buf;
            }
        } else {
            if (c == '\\' || c == esc[0] || c == esc[1]) out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out.size() - start;
}

std::u16string unescapeWine(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    parseEscaped(text, i, 0, out);
    return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
    // Mostly ASCII: taken unit for unit up to the first that is not.
    size_t ascii = 0;
    while (ascii < units.size() && units[ascii] < 0x80) ++ascii;
    std::string out(ascii, '\0');
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(units[i]);
    if (ascii == units.size()) return out;
    out.reserve(units.size() + (units.size() - ascii) * 2);
    for (size_t i = ascii; i < units.size(); ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);  // a lone surrogate too, as its three-byte form
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    std::u16string out(ascii, u'\0');
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char16_t>(text[i]);
    if (ascii == text.size()) return out;
    out.reserve(text.size());
    for (size_t i = ascii; i < text.size();) {
        uint32_t cp;
        i += decodeUtf8(text, i, cp);
        appendCodePoint(out, cp);
    }
    return out;
}

std::u16string unitsOfBytes(std::string_view bytes) {
    std::u16string out((bytes.size() + 1) / 2, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes.data(), bytes.size() & ~size_t{1});
    } else {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            out[i / 2] = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                               static_cast<uint8_t>(bytes[i + 1]) << 8);
    }
    if (bytes.size() % 2) out.back() = static_cast<char16_t>(static_cast<uint8_t>(bytes.back()));
    return out;
}

std::string bytesOfUnits(std::u16string_view units) {
    std::string out(units.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), units.data(), out.size());
    } else {
        for (size_t i = 0; i < units.size(); ++i) {
            out[2 * i] = static_cast<char>(units[i] & 0xFF);
            out[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
    }
    return out;
}

}  // namespace qorda::winereg
