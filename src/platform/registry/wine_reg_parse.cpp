/*
 * Cuts registry text into lines and builds a tree from them, with checking functions that judge a
 * line by the same rules without keeping its data. The header line is read first, and a wrong one
 * ends the parse. After that the first non-blank character of a line decides its kind: a key line
 * sets the current key, and value and option lines apply to that key until the next key line.
 * Continued hex data is pulled from the same LineReader, so line numbers and the cut-off mark stay
 * in step. Malformed lines are reported and reading goes on.
 */
#include "platform/registry/wine_reg_parse.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/wine_reg_escape.h"

namespace qorda::winereg {
namespace {

// The types the tags of a value line stand for, and the one given to a value whose data is
// malformed. A "hex(n):" tag can carry other numbers too, so a type is not limited to these.
constexpr uint32_t kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7;

// strtoul: blanks, a sign, a "0x" prefix for base 16, digits; saturates like strtoul.
unsigned long long readUnsigned(std::string_view s, size_t& i, unsigned base) {
    // Without a digit, i goes back to here and the result is 0, so blanks or a sign alone consume
    // nothing.
    const size_t start = i;
    size_t j = i;
    while (j < s.size() && isSpace(s[j])) ++j;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
    // The prefix counts only with a hex digit after it: "0xg" reads as 0 and stops at the "x".
    if (base == 16 && j + 2 < s.size() && s[j] == '0' && (s[j + 1] | 0x20) == 'x' && isHexDigit(s[j + 2]))
        j += 2;
    unsigned long long v = 0;
    bool any = false, overflow = false;
    while (j < s.size() && isHexDigit(s[j])) {
        const unsigned long long next = v * base + hexValue(s[j]);
        // Tested on v before this digit is added. After an overflow v is meaningless, but the loop
        // still runs so that i ends past all the digits.
        if (v > (~0ULL - hexValue(s[j])) / base) overflow = true;
        v = next;
        any = true;
        ++j;
    }
    if (!any) {
        i = start;
        return 0;
    }
    i = j;
    if (overflow) return ~0ULL;
    return negative ? 0ULL - v : v;
}

enum class HexLine { kEnd, kContinued, kBad };

// The comma-separated hex bytes of one line from s[i] (appended to out when given): whether the
// line ends there, goes on in the next line (a "\" after the bytes) or is malformed.
HexLine readHexLine(std::string_view s, size_t i, std::string* out) {
    // Most of it is "hh," as Wine writes it: taken three characters at a time, as the loop below
    // would take them.
    const size_t start = i;
    // Anything else, such as a one-digit byte, a "0x" prefix or the last byte of a line, is left
    // to the slower loop.
    while (i + 2 < s.size() && s[i + 2] == ',' && isHexDigit(s[i]) && isHexDigit(s[i + 1])) {
        if (out) *out += static_cast<char>(hexValue(s[i]) << 4 | hexValue(s[i + 1]));
        i += 3;
    }
    // The slower loop skips blanks after a comma, so this does too. Blanks before the first byte
    // are not skipped: the line then ends up malformed unless nothing or a "\" follows them, and
    // callers with an indented line must step over them first.
    if (i > start)
        while (i < s.size() && isSpace(s[i])) ++i;
    while (i < s.size() && isHexDigit(s[i])) {
        size_t j = i;
        if (j + 2 < s.size() && s[j] == '0' && (s[j + 1] | 0x20) == 'x' && isHexDigit(s[j + 2])) j += 2;
        unsigned v = 0;
        while (j < s.size() && isHexDigit(s[j])) {
            v = v * 16 + hexValue(s[j++]);
            // The value is what counts, not the number of digits: "001" is the byte 1, "100" is
            // malformed. Bytes already appended to out stay there, so the caller has to discard
            // them.
            if (v > 0xFF) return HexLine::kBad;
        }
        if (out) *out += static_cast<char>(v);
        i = j;
        while (i < s.size() && isSpace(s[i])) ++i;
        // The comma is optional after a blank and may end the line: "01 02" gives two bytes and
        // "01," one. A second comma in a row stops the loop and makes the line malformed.
        if (i < s.size() && s[i] == ',') ++i;
        while (i < s.size() && isSpace(s[i])) ++i;
    }
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size()) return HexLine::kEnd;
    return s[i] == '\\' ? HexLine::kContinued : HexLine::kBad;
}

size_t afterBlanks(std::string_view s, size_t i) {
    while (i < s.size() && isSpace(s[i])) ++i;
    return i;
}

enum class DataForm { kNone, kString, kDword, kHex };

// The data tag of a value line after its name, at s[i]: "=" and the form of the data that follows;
// i is then where the data itself begins.
DataForm readDataTag(std::string_view s, size_t& i, uint32_t& type) {
    const size_t n = s.size();
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= n || s[i] != '=') return DataForm::kNone;
    ++i;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    // i is at most n here, so this is an empty view, not an error, when nothing follows the "=".
    const std::string_view d = s.substr(i);
    struct Tag {
        std::string_view tag;
        uint32_t type;
        DataForm form;
    };
    static constexpr Tag kTags[] = {{"\"", kRegSz, DataForm::kString},
                                    {"str:\"", kRegSz, DataForm::kString},
                                    {"str(2):\"", kRegExpandSz, DataForm::kString},
                                    {"str(7):\"", kRegMultiSz, DataForm::kString},
                                    {"hex:", kRegBinary, DataForm::kHex},
                                    {"dword:", kRegDword, DataForm::kDword}};
    for (const Tag& t : kTags) {
        if (d.substr(0, t.tag.size()) == t.tag) {
            type = t.type;
            i += t.tag.size();
            return t.form;
        }
    }
    if (d.substr(0, 4) != "hex(") return DataForm::kNone;
    // j counts from the start of d, not of s. For "hex(7):" the number ends at j = 5 and i moves
    // on by 7, to the first byte. "hex():" gives type 0. type is already overwritten when the "):"
    // turns out to be absent.
    size_t j = 4;
    type = static_cast<uint32_t>(readUnsigned(d, j, 16));
    if (d.substr(j, 2) != "):") return DataForm::kNone;
    i += j + 2;
    return DataForm::kHex;
}

// Where the data tag of a value line begins (past its name); false when the name is malformed.
bool skipValueName(std::string_view s, size_t& i, std::u16string& name) {
    // Past the "@" or the opening quote. An "@" line has no name to read, so name stays as the
    // caller passed it. s must not be empty.
    i = 1;
    return s[0] != '"' || parseEscaped(s, i, '"', name);
}

// How a hex data line ends, as the line checks report it.
LineCheck checkOf(HexLine h) {
    switch (h) {
        case HexLine::kEnd:
            return LineCheck::kRead;
        case HexLine::kBad:
            return LineCheck::kBadData;
        case HexLine::kContinued:
            break;
    }
    return LineCheck::kContinued;
}

}  // namespace

LineReader::LineReader(std::string_view text) : text_(text) {}

bool LineReader::next(std::string_view& line, bool& hadNul) {
    if (pos_ >= text_.size()) return false;
    lineStart_ = pos_;
    const void* nl = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
    const size_t e = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
    line = text_.substr(pos_, e - pos_);
    // A text that ends with a line break gives no empty line after it.
    pos_ = nl ? e + 1 : text_.size();
    ++number_;
    cutOff_ = !nl;
    // NUL bytes are rare: looked for a stretch of text at a time (a reader of the first lines
    // does not read the whole text), and again only past one.
    if (nextNul_ == searched_ && e > searched_) {
        // Reached only when no NUL is known below searched_ and the line goes beyond it. The
        // stretch covers at least the whole line, so nextNul_ is below e exactly when the line
        // holds a NUL.
        const size_t to = std::min(text_.size(), std::max(e, searched_ + kNulStretch));
        const void* nul = std::memchr(text_.data() + searched_, 0, to - searched_);
        nextNul_ = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text_.data()) : to;
        searched_ = to;
    }
    hadNul = nextNul_ < e;
    // The line ends at its first NUL, and what follows up to the line break is dropped. The search
    // resumes at the next line, so several NULs in one line are reported once. It also restores
    // the rule that nextNul_ is the first NUL from pos_ on, or searched_.
    if (hadNul) {
        line = line.substr(0, nextNul_ - lineStart_);
        searched_ = std::max(searched_, pos_);
        const void* nul = std::memchr(text_.data() + pos_, 0, searched_ - pos_);
        nextNul_ = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text_.data()) : searched_;
    }
    // Every "\r" at the end goes: the texts kept from lines (the arch, the relative-to line)
    // are written back with a line break, which a kept "\r" would change.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

std::string readFileHeader(LineReader& lines) {
    std::string_view line;
    bool nul = false;
    if (!lines.next(line, nul) || line.substr(0, 22) != "WINE REGISTRY Version ")
        return "it has no \"WINE REGISTRY Version 2\" header";
    size_t i = 22;
    while (i < line.size() && isSpace(line[i])) ++i;
    unsigned version = 0;
    bool digits = false;
    // Stopping at 1000 keeps a long number from wrapping round to 2. What follows the digits is
    // not looked at.
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && version < 1000) {
        version = version * 10 + (line[i++] - '0');
        digits = true;
    }
    if (!digits || version != 2)
        return "its header names a registry format other than \"WINE REGISTRY Version 2\"";
    return "";
}

bool splitKeyLine(std::string_view s, size_t from, std::vector<size_t>& ends, size_t& close) {
    // Where parseEscaped would end the path; an escape takes the character after the backslash
    // with it, so only an escaped backslash separates.
    const size_t n = s.size();
    // For the line [A\\B] the offsets are: "A" 1, the two backslashes 2 and 3, "B" 4, "]" 5. ends
    // gets 4 and 6, and close is 5. Offsets are only appended, so the caller clears ends, and some
    // may be there even when the result is false.
    size_t i = from;
    while (i < n && s[i] != ']') {
        if (s[i] != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= n) return false;
        // The escaped character is stepped over unseen, so a "]" after a backslash does not close
        // the path.
        i += 2;
        if (s[i - 1] == '\\') ends.push_back(i);
    }
    if (i >= n) return false;
    close = i;
    ends.push_back(i + 1);
    return true;
}

uint32_t keyLineSeconds(std::string_view s, size_t close) {
    // " %u", as sscanf reads it.
    size_t i = close + 1;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Unsigned arithmetic, so a number too large wraps modulo 2^32; without digits the time is 0.
    uint32_t seconds = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') seconds = seconds * 10 + (s[i++] - '0');
    return negative ? 0u - seconds : seconds;
}

ValueLine parseValueLine(std::string_view s, LineReader& lines, Value& v, std::vector<Problem>* problems) {
    size_t i = 1;
    // Nothing of an earlier value stays in v when the caller uses it again.
    v = Value{};
    if (!skipValueName(s, i, v.name)) return ValueLine::kBadName;
    switch (readDataTag(s, i, v.type)) {
        case DataForm::kNone:
            return ValueLine::kBadData;
        case DataForm::kString: {
            std::u16string units;
            if (!parseEscaped(s, i, '"', units)) return ValueLine::kBadData;
            // The terminating NUL is not written in the file but belongs to the data, so an empty
            // string still holds one unit.
            units += u'\0';
            v.data = bytesOfUnits(units);
            return ValueLine::kRead;
        }
        case DataForm::kDword: {
            // A number beyond 64 bits is saturated, then cut to its low 32 bits; no digits at all
            // give 0. The bytes are stored lowest first: 00000102 becomes 02 01 00 00.
            const uint32_t dw = static_cast<uint32_t>(readUnsigned(s, i, 16));
            v.data.assign({static_cast<char>(dw), static_cast<char>(dw >> 8), static_cast<char>(dw >> 16),
                           static_cast<char>(dw >> 24)});
            return ValueLine::kRead;
        }
        case DataForm::kHex:
            break;
    }
    // Comma-separated hex bytes, continued on the next line after a "\".
    for (;;) {
        switch (readHexLine(s, i, &v.data)) {
            case HexLine::kEnd:
                return ValueLine::kRead;
            // The failing line is already taken from lines and is not tried as another kind of
            // line, even if it begins with "[".
            case HexLine::kBad:
                return ValueLine::kBadData;
            case HexLine::kContinued:
                break;
        }
        bool nul = false;
        // The text ended after a "\" that promised more data.
        if (!lines.next(s, nul)) return ValueLine::kBadData;
        if (nul && problems) problems->push_back({lines.number(), std::string(kNulByte)});
        // Continuation lines are indented, and readHexLine does not accept blanks before the first
        // byte.
        i = afterBlanks(s, 0);
    }
}

// Has to accept and refuse exactly what parseValueLine does, or a line would be judged differently
// when checked than when read.
LineCheck checkValueLine(std::string_view s) {
    size_t i = 1;
    if (s[0] == '"' && !skipEscaped(s, i, '"')) return LineCheck::kBadName;
    uint32_t type = 0;
    switch (readDataTag(s, i, type)) {
        case DataForm::kNone:
            return LineCheck::kBadData;
        case DataForm::kString:
            return skipEscaped(s, i, '"') ? LineCheck::kRead : LineCheck::kBadData;
        case DataForm::kDword:
            // readUnsigned takes anything, if need be as 0, so dword data is never malformed.
            return LineCheck::kRead;
        case DataForm::kHex:
            break;
    }
    return checkOf(readHexLine(s, i, nullptr));
}

LineCheck checkContinuationLine(std::string_view s) {
    return checkOf(readHexLine(s, afterBlanks(s, 0), nullptr));
}

bool malformedClass(std::string_view s) {
    // Past the opening quote at offset 7. The same test stands in Parser::readOption, and the two
    // have to agree.
    size_t i = 8;
    return s.size() < 8 || s[7] != '"' || !skipEscaped(s, i, '"');
}

namespace {

// Serves one text once, since run() moves the result out.
class Parser {
  public:
    explicit Parser(std::string_view text) : lines_(text) {}

    ParseResult run() {
        r_.error = readFileHeader(lines_);
        if (!r_.error.empty()) return std::move(r_);
        r_.isRegistry = true;
        std::string_view line;
        bool nul = false;
        while (lines_.next(line, nul)) {
            if (nul) problem(kNulByte);
            const std::string_view rest = line.substr(afterBlanks(line, 0));
            const char c = rest.empty() ? 0 : rest[0];
            switch (c) {
                case '[':
                    // A malformed key line gives kNoKey, so the values after it are reported
                    // instead of landing in the key before it.
                    key_ = keyOfLine(rest);
                    seenKey_ = true;
                    break;
                case '@':
                case '"':
                    // The value is not parsed here, so continuation lines of its hex data come
                    // back through the loop and are each reported as no line of a known kind.
                    if (key_ == kNoKey)
                        problem(kValueOutsideKey);
                    else
                        readValue(rest);
                    break;
                case '#':
                    if (key_ != kNoKey)
                        readOption(rest);
                    else if (!seenKey_ && rest.substr(0, 6) == "#arch=")
                        r_.tree.setArch(std::string(rest.substr(6)));
                    break;
                case ';': {
                    constexpr std::string_view kRelative = ";; All keys relative to ";
                    // The first such line before any key line counts; later ones are ignored.
                    if (!seenKey_ && !r_.tree.relativeTo() && rest.substr(0, kRelative.size()) == kRelative)
                        r_.tree.setRelativeTo(std::string(rest.substr(kRelative.size())));
                    break;
                }
                case 0:
                    break;
                default:
                    problem(kNotALine);
                    break;
            }
        }
        // Holds for continuation lines too, since they are read through lines_ as well.
        if (lines_.cutOff()) problem(kCutOff);
        return std::move(r_);
    }

  private:
    void problem(std::string_view what) { r_.problems.push_back({lines_.number(), std::string(what)}); }

    KeyId keyOfLine(std::string_view s) {
        ends_.clear();
        size_t close = 0;
        if (!splitKeyLine(s, 1, ends_, close)) {
            problem(kBadKeyLine);
            return kNoKey;
        }
        const uint32_t seconds = keyLineSeconds(s, close);
        KeyId id = kRootKey;
        size_t begin = 1;
        // Each part becomes the parent of the next. The last end is close + 1 and drops one
        // character, "]"; the others drop the two backslashes. An empty path, "[]", names the root
        // key.
        for (size_t end : ends_) {
            // The component without its separator ("\\\\" or "]").
            const size_t stop = end == close + 1 ? close : end - 2;
            forEachPartOf(s.substr(begin, stop - begin), scratch_, [&](std::u16string_view part) {
                id = r_.tree.addSubkey(id, part, seconds, 0, false);
            });
            begin = end;
        }
        // Set even when the key was there before, made as the parent of an earlier line or named
        // twice: the last key line's time stands, and a "#time=" from an earlier section no longer
        // does.
        Key& k = r_.tree.key(id);
        k.seconds = seconds;
        k.modif = 0;
        k.hasTime = false;
        return id;
    }

    void readValue(std::string_view s) {
        Value v;
        switch (parseValueLine(s, lines_, v, &r_.problems)) {
            case ValueLine::kBadName:
                problem(kBadValueName);
                return;
            case ValueLine::kBadData:
                problem(kBadValue);
                // The value is kept by its name, with empty data. Both resets are needed, because
                // the type and the bytes before the fault may already be in v. A value with a
                // malformed name is dropped whole.
                v.type = kRegNone;
                v.data.clear();
                break;
            case ValueLine::kRead:
                break;
        }
        r_.tree.setValue(key_, std::move(v));
    }

    void readOption(std::string_view s) {
        Key& k = r_.tree.key(key_);
        if (s.substr(0, 6) == "#time=") {
            uint64_t modif = 0;
            // Reading stops at the first other character; beyond 16 digits the highest ones are
            // shifted out.
            for (size_t i = 6; i < s.size() && isHexDigit(s[i]); ++i) modif = (modif << 4) | hexValue(s[i]);
            k.modif = modif;
            k.hasTime = true;
        } else if (s.substr(0, 7) == "#class=") {
            size_t i = 8;
            // Read aside first, so a malformed class leaves the key's class as it was.
            std::u16string cls;
            if (s.size() < 8 || s[7] != '"' || !parseEscaped(s, i, '"', cls))
                problem(kBadClass);
            else
                k.keyClass = std::move(cls);
        } else if (isLinkOption(s)) {
            k.link = true;
        }
        // Other options are Wine's to ignore.
    }

    LineReader lines_;
    ParseResult r_;
    KeyId key_ = kNoKey;
    // Unlike key_, stays set after a malformed key line, so the lines that describe the whole file
    // count only before the first key line of either sort.
    bool seenKey_ = false;
    std::vector<size_t> ends_;
    std::u16string scratch_;
};

}  // namespace

bool isLinkOption(std::string_view s) {
    // Only the beginning is compared; whatever follows "#link" makes no difference.
    return s.substr(0, 5) == "#link";
}

ParseResult parseWineRegistry(std::string_view text) {
    return Parser(text).run();
}

}  // namespace qorda::winereg
