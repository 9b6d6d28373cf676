// UTF-16LE <-> UTF-8, as the 8-bit Windows APIs convert: code unit for code unit, zero units kept
// (so terminators and the separators of a multi-string survive), surrogate pairs joined, and
// anything that cannot be converted (a lone surrogate, a malformed UTF-8 sequence) as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qorda {

// bytes holds little-endian 16-bit units; a trailing odd byte is not a unit and is dropped.
std::string utf16leToUtf8(std::string_view bytes);
// The UTF-16LE bytes of a UTF-8 text.
std::string utf8ToUtf16le(std::string_view text);

}  // namespace qorda
