#include "platform/text/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace qorda {
namespace {

using namespace std::string_literals;

TEST(Utf16, ConvertsUnitForUnitKeepingZeros) {
    struct Case {
        std::string utf16le;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\0b\0\0\0"s, "ab\0"s},                   // terminator kept
        {"a\0\0\0b\0\0\0\0\0"s, "a\0b\0\0"s},       // multi-string separators kept
        {"\xFC\0"s, "\xC3\xBC"},                    // U+00FC
        {"\xAC\x20"s, "\xE2\x82\xAC"},              // U+20AC
        {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // a surrogate pair is one code point
        {""s, ""s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16leToUtf8(c.utf16le), c.utf8);
        EXPECT_EQ(utf8ToUtf16le(c.utf8), c.utf16le);
    }
}

// Long texts are converted several units at a time while they are ASCII: what follows the first
// unit beyond it (U+0080 right after U+007F, one at the end of a block or inside one) comes out
// the same as unit by unit.
TEST(Utf16, LongTextsRoundTrip) {
    for (const std::string& text : {"C:\\Windows\\System32\\Ctl00000.dll\0"s,
                                    "0123456\x7F\xC2\x80"
                                    "abcdefgh"s,
                                    "abcdefg\xC3\xBC"
                                    "abcdefghijklmnop"s,
                                    "abcdefghijklmnop\xE2\x82\xAC"
                                    "q"s,
                                    "abcdefghijk\xF0\x9F\x98\x80"
                                    "lmnopqrstuvwxyz"s}) {
        EXPECT_EQ(utf16leToUtf8(utf8ToUtf16le(text)), text);
    }
}

TEST(Utf16, ReplacesWhatCannotBeConverted) {
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_EQ(utf16leToUtf8("\x00\xD8"
                            "a\0"s),
              fffd + "a");                        // lone high surrogate
    EXPECT_EQ(utf16leToUtf8("\x00\xDC"s), fffd);  // lone low surrogate
    EXPECT_EQ(utf16leToUtf8("a\0b"s), "a");       // odd trailing byte is no unit
    EXPECT_EQ(utf8ToUtf16le("\xFF"
                            "a"),
              "\xFD\xFF"
              "a\0"s);                                                      // stray byte
    EXPECT_EQ(utf8ToUtf16le("\xC3"), "\xFD\xFF"s);                          // truncated sequence
    EXPECT_EQ(utf8ToUtf16le("\xC0\xAF"), "\xFD\xFF\xFD\xFF"s);              // overlong form
    EXPECT_EQ(utf8ToUtf16le("\xED\xA0\x80"), "\xFD\xFF\xFD\xFF\xFD\xFF"s);  // encoded surrogate
}

}  // namespace
}  // namespace qorda
