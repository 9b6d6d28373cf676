// Setting one value in INI text while every other byte stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorda {

// text with key in the first section named section set to value: an existing key's value is
// replaced in place (a key without "=" gets "=value"); a missing key is added after the last
// non-blank line of the section; a missing section is appended with the key at the end of the
// text. New lines end with the text's first line terminator (CR LF when it has none).
// nullopt when the key already holds exactly value. section and key are trimmed and not empty.
std::optional<std::string> setIniValueInText(std::string_view text, std::string_view section,
                                             std::string_view key, std::string_view value);

}  // namespace qorda
