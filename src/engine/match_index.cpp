#include "engine/match_index.h"

#include <algorithm>

#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

// As toLowerAscii, inline: building the index lowers every character of the list.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// entry (in lower case already) against value in lower case, as std::string_view orders them,
// without making the lowered copy of value.
int compareLowered(std::string_view entry, std::string_view value) {
    const size_t n = std::min(entry.size(), value.size());
    for (size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(entry[i]);
        const auto b = static_cast<unsigned char>(lower(value[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return entry.size() < value.size() ? -1 : entry.size() > value.size() ? 1 : 0;
}

bool startsLowered(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && compareLowered(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

MatchIndex::MatchIndex(const std::vector<std::string>& list) {
    if (list.empty()) return;
    int n = TruncNum(Val(list[0]));
    if (n > static_cast<int>(list.size()) - 1) n = static_cast<int>(list.size()) - 1;
    if (n <= 0) return;
    size_t total = 0;
    for (int i = 1; i <= n; ++i) total += list[i].size();
    texts_.resize(total);
    std::vector<Entry> all;
    all.reserve(static_cast<size_t>(n));
    size_t at = 0;
    for (int i = 1; i <= n; ++i) {
        all.push_back(Entry{static_cast<uint32_t>(at), static_cast<uint32_t>(list[i].size())});
        for (char c : list[i]) texts_[at++] = lower(c);
    }
    auto less = [this](const Entry& a, const Entry& b) { return text(a) < text(b); };
    // The default list comes in the registry's order, which is nearly this one.
    if (!std::is_sorted(all.begin(), all.end(), less)) std::sort(all.begin(), all.end(), less);
    // In sorted order the entries that start with an entry follow it directly, so comparing with
    // the last one kept leaves out every entry that has a shorter one as a prefix.
    entries_.reserve(all.size());
    for (const Entry& e : all)
        if (entries_.empty() || !text(e).starts_with(text(entries_.back()))) entries_.push_back(e);
}

bool MatchIndex::matches(std::string_view value) const {
    if (entries_.empty() || value.empty()) return false;
    std::string_view w = value;
    if (startsWithNoCase(w, "windows xp")) {
        const size_t q = w.find_first_of("qQ");
        if (q != std::string_view::npos) w = w.substr(q, 7);
    }
    // The first entry not below w matches when w is a prefix of it. An entry that is a prefix of w
    // sorts before w, and every entry between the two would start with it, so it can only be the
    // one just before.
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), w,
        [this](const Entry& e, std::string_view v) { return compareLowered(text(e), v) < 0; });
    if (at != entries_.end() && startsLowered(text(*at), w)) return true;
    if (at == entries_.begin()) return false;
    const std::string_view before = text(*(at - 1));
    return before.size() <= w.size() && compareLowered(before, w.substr(0, before.size())) == 0;
}

}  // namespace qorda
