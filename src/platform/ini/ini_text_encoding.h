// INI files are 8-bit text (UTF-8 here) or, as Windows also writes them, UTF-16 with a byte
// order mark. UTF-16 text is handled as UTF-8 in memory and converted back when written; lone
// surrogates are kept as three-byte sequences, so text that is not changed is written back
// byte for byte (which is why this does not use platform/text/utf16.h: that one turns them into
// U+FFFD, as a registry string must).
#pragma once

#include <string>
#include <string_view>

namespace qorda {

enum class IniEncoding { Bytes, Utf16Le, Utf16Be };

IniEncoding detectIniEncoding(std::string_view raw);

// The file's text as UTF-8: unchanged for 8-bit text; for UTF-16 a UTF-8 byte order mark stands
// for the file's and an odd last byte is dropped.
std::string decodeIniText(std::string raw);

// The inverse of decodeIniText for a file of the given encoding: text decoded from a file and
// changed here and there gives that file with only those places changed. Bytes that are not
// UTF-8 become U+FFFD in UTF-16.
std::string encodeIniText(std::string_view text, IniEncoding encoding);

}  // namespace qorda
