// The match list's entries in lower case, sorted, with every entry that has another entry as a
// prefix left out: marking a value is then two binary searches instead of a comparison with every
// entry. Built once per list, into one buffer; the list's owner builds a new one when the list
// changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorda {

class MatchIndex {
  public:
    MatchIndex() = default;
    // list as the match list holds it: entry 0 the number n of entries as decimal text, entries
    // 1..n the texts (n is cut to what the list holds).
    explicit MatchIndex(const std::vector<std::string>& list);

    // Whether value shares a prefix as long as the shorter of the two texts with an entry, letter
    // case ignored; an empty value matches nothing and an empty entry every other value. A value
    // of the form "windows xp ... q123456 ..." compares as its "q" and the six characters after it.
    bool matches(std::string_view value) const;

  private:
    struct Entry {
        uint32_t offset;
        uint32_t size;
    };
    std::string_view text(const Entry& e) const { return std::string_view(texts_).substr(e.offset, e.size); }

    std::string texts_;           // every entry's text in lower case, one after the other
    std::vector<Entry> entries_;  // sorted; no entry is a prefix of another
};

}  // namespace qorda
