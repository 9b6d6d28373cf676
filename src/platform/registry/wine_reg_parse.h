// Reading Wine's registry text: the lines as wineserver reads them, each kind of line, and the
// whole file into a tree (parseWineRegistry). The lazy index (wine_reg_index.h) reads through the
// same line functions, so both take every line the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_format.h"

namespace qorda::winereg {

struct Problem {
    size_t line = 0;  // 1-based line number in the file
    std::string what;
};

struct ParseResult {
    bool isRegistry = false;  // false: no "WINE REGISTRY Version 2" header; error says why
    std::string error;
    Tree tree;
    // Lines that could not be taken into the tree (Wine skips them too); writing the tree back
    // would drop them.
    std::vector<Problem> problems;
};

ParseResult parseWineRegistry(std::string_view text);

// Lines as wineserver reads them: "\n" ends a line, a NUL byte ends the line's text (the reader
// works on C strings), and "\r" before the end is dropped.
class LineReader {
  public:
    explicit LineReader(std::string_view text);
    bool next(std::string_view& line, bool& hadNul);
    size_t number() const { return number_; }
    // Where the last line read begins, and where the next one does (byte offsets in the text).
    size_t lineStart() const { return lineStart_; }
    size_t position() const { return pos_; }
    // Whether the last line read had no line break: Wine ends every file with one, so the
    // file was cut off.
    bool cutOff() const { return cutOff_; }

  private:
    std::string_view text_;
    static constexpr size_t kNulStretch = 64 * 1024;
    size_t searched_ = 0;  // NUL bytes were looked for below here
    size_t nextNul_ = 0;   // the first NUL at or after pos_ below searched_, or searched_
    bool cutOff_ = false;
    size_t lineStart_ = 0;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// Reads the first line; "" when it is "WINE REGISTRY Version 2", else why the text is no registry.
std::string readFileHeader(LineReader& lines);

// The components of a key line's path (s from its "[") as they stand in the line, from offset
// from (1, or the end of an earlier component): each ends at the next "\\\\" (an escaped
// backslash, the separator Wine writes) or at the closing "]". ends gets, for each, the offset
// past its separator or past the "]"; close the offset of the "]". False when the line is
// malformed (no closing "]").
bool splitKeyLine(std::string_view s, size_t from, std::vector<size_t>& ends, size_t& close);
// The key parts of one component so split: its text unescaped, cut at every backslash it still
// holds (one written as \x5c, say), empty parts left out. scratch holds the unescaped text.
template <typename Part>
void forEachPartOf(std::string_view component, std::u16string& scratch, Part part) {
    scratch.clear();
    // Most components are plain ASCII: one part, the component itself.
    size_t plain = 0;
    while (plain < component.size() && component[plain] != '\\' &&
           static_cast<unsigned char>(component[plain]) - 1u < 0x7Fu)
        ++plain;
    if (plain == component.size()) {
        scratch.resize(plain);
        for (size_t k = 0; k < plain; ++k) scratch[k] = static_cast<char16_t>(component[k]);
        if (plain) part(std::u16string_view(scratch));
        return;
    }
    size_t i = 0;
    parseEscaped(component, i, 0, scratch);
    size_t from = 0;
    while (from <= scratch.size()) {
        size_t to = scratch.find(u'\\', from);
        if (to == std::u16string::npos) to = scratch.size();
        if (to > from) part(std::u16string_view(scratch).substr(from, to - from));
        from = to + 1;
    }
}
// The key's time in seconds since 1970 that follows the "]" of a key line at close.
uint32_t keyLineSeconds(std::string_view s, size_t close);

enum class ValueLine { kRead, kBadName, kBadData };
// A value line (s from its "@" or "\""); hex data continued after a "\" takes the next lines
// from lines. kBadData leaves v's data unread; problems, when given, get the NUL bytes of the
// continuation lines.
ValueLine parseValueLine(std::string_view s, LineReader& lines, Value& v, std::vector<Problem>* problems);
// What parseValueLine would make of the value line s, without reading the data: kContinued when
// its hex data goes on in the next line, which checkContinuationLine then takes (kRead when the
// data ends there).
enum class LineCheck { kRead, kBadName, kBadData, kContinued };
LineCheck checkValueLine(std::string_view s);
LineCheck checkContinuationLine(std::string_view s);
// Whether a "#class=" option line is malformed.
bool malformedClass(std::string_view s);

// What the reader says of the lines it cannot take (Problem::what).
inline constexpr std::string_view kNulByte = "holds a NUL byte";
inline constexpr std::string_view kValueOutsideKey = "holds a value outside any key";
inline constexpr std::string_view kNotALine = "is not a key, value or option line";
inline constexpr std::string_view kCutOff = "ends without a line break: the file was cut off";
inline constexpr std::string_view kBadKeyLine = "is a malformed key line";
inline constexpr std::string_view kBadValueName = "holds a malformed value name";
inline constexpr std::string_view kBadValue = "holds a malformed value";
inline constexpr std::string_view kBadClass = "holds a malformed class";

// Whether an option line of a key (s from its "#") marks the key as a link.
bool isLinkOption(std::string_view s);

}  // namespace qorda::winereg
