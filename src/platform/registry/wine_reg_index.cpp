#include "platform/registry/wine_reg_index.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_parse.h"

namespace qorda::winereg {
namespace {

std::string_view afterBlanks(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isSpace(line[i])) ++i;
    return line.substr(i);
}

// How many bytes a and b share at their start, eight at a time.
size_t commonPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

WineRegIndex::WineRegIndex() {
    keys_.emplace_back();
}

WineRegIndex::WineRegIndex(std::string text) : text_(std::move(text)) {
    keys_.emplace_back();
    scan();
}

WineRegIndex::WineRegIndex(const Tree& tree, std::string text, const std::vector<Section>& sections)
    : text_(std::move(text)), isRegistry_(true), relativeTo_(tree.relativeTo()) {
    keys_.emplace_back();
    for (KeyId id = 1; id < tree.keyCount(); ++id) addKey(tree.key(id).parent, tree.key(id).name);
    for (KeyId id = 0; id < tree.keyCount(); ++id) {
        const Key& k = tree.key(id);
        keys_[id].link = k.link;
        if (!k.subkeys.empty()) {
            keys_[id].subkeys = static_cast<uint32_t>(subkeyLists_.size());
            subkeyLists_.push_back(k.subkeys);
        }
    }
    for (const Section& s : sections) sections_[addSection(s.key, s.begin)].end = s.end;
}

void WineRegIndex::scan() {
    LineReader lines(text_);
    error_ = readFileHeader(lines);
    if (!error_.empty()) return;
    isRegistry_ = true;
    // Room for what files as Wine writes them hold (a key for every 60 bytes or more, names a
    // third of the text), so that nothing is copied as it grows; pages never touched cost nothing.
    keys_.reserve(text_.size() / 60 + 16);
    sections_.reserve(text_.size() / 60 + 16);
    names_.reserve(text_.size() / 3);

    KeyId key = kNoKey;
    uint32_t open = kNone;  // the section being read
    bool seenKey = false;
    bool continued = false;  // the line before goes on in this one (hex data)
    // The last key line, and for each of its components the offset past its separator and the
    // key it leads to: files come sorted, so a key line mostly begins as the one before, and the
    // components within the bytes both share need no second look.
    std::string_view lastLine;
    size_t lastClose = 0;  // where the last key line's "]" stands
    std::vector<std::pair<size_t, KeyId>> lastParts;
    std::vector<size_t> ends;
    std::u16string scratch;
    auto problem = [&](std::string_view what) { problems_.push_back({lines.number(), std::string(what)}); };

    std::string_view line;
    bool nul = false;
    while (lines.next(line, nul)) {
        if (nul) problem(kNulByte);
        if (continued) {
            const LineCheck c = checkContinuationLine(line);
            if (c == LineCheck::kBadData) problem(kBadValue);
            continued = c == LineCheck::kContinued;
            continue;
        }
        const std::string_view rest = afterBlanks(line);
        if (rest.empty()) continue;
        switch (rest[0]) {
            case '[': {
                if (open != kNone) sections_[open].end = static_cast<uint32_t>(lines.lineStart());
                open = kNone;
                seenKey = true;
                const size_t common = commonPrefix(rest, lastLine);
                size_t kept = 0;
                // Only components the last line ended with a separator are shared: a key line that
                // repeats the one before (or goes past its "]") reads its last component again.
                while (kept < lastParts.size() && lastParts[kept].first <= common &&
                       lastParts[kept].first <= lastClose)
                    ++kept;
                const size_t from = kept ? lastParts[kept - 1].first : 1;
                ends.clear();
                size_t close = 0;
                if (!splitKeyLine(rest, from, ends, close)) {
                    problem(kBadKeyLine);
                    key = kNoKey;
                    break;
                }
                lastParts.resize(kept);
                key = kept ? lastParts.back().second : kRootKey;
                size_t begin = from;
                for (size_t end : ends) {
                    const size_t stop = end == close + 1 ? close : end - 2;
                    forEachPartOf(rest.substr(begin, stop - begin), scratch,
                                  [&](std::u16string_view part) { key = addSubkey(key, part); });
                    lastParts.emplace_back(end, key);
                    begin = end;
                }
                lastLine = rest;
                lastClose = close;
                open = addSection(key, static_cast<uint32_t>(lines.position()));
                break;
            }
            case '@':
            case '"':
                if (key == kNoKey) {
                    problem(kValueOutsideKey);
                    break;
                }
                switch (checkValueLine(rest)) {
                    case LineCheck::kBadName:
                        problem(kBadValueName);
                        break;
                    case LineCheck::kBadData:
                        problem(kBadValue);
                        break;
                    case LineCheck::kContinued:
                        continued = true;
                        break;
                    case LineCheck::kRead:
                        break;
                }
                break;
            case '#':
                if (key != kNoKey) {
                    if (isLinkOption(rest))
                        keys_[key].link = true;
                    else if (rest.substr(0, 7) == "#class=" && malformedClass(rest))
                        problem(kBadClass);
                }
                break;
            case ';': {
                constexpr std::string_view kRelative = ";; All keys relative to ";
                if (!seenKey && !relativeTo_ && rest.substr(0, kRelative.size()) == kRelative)
                    relativeTo_ = std::string(rest.substr(kRelative.size()));
                break;
            }
            default:
                problem(kNotALine);
                break;
        }
    }
    // Hex data continued past the last line is malformed, as the line it began in says.
    if (continued) problem(kBadValue);
    if (lines.cutOff()) problem(kCutOff);
    if (open != kNone) sections_[open].end = static_cast<uint32_t>(text_.size());
}

KeyId WineRegIndex::addKey(KeyId parent, std::u16string_view name) {
    IndexedKey k;
    k.parent = parent;
    k.nameAt = static_cast<uint32_t>(names_.size());
    k.nameLen = static_cast<uint32_t>(name.size());
    names_.append(name);
    keys_.push_back(k);
    return static_cast<KeyId>(keys_.size() - 1);
}

KeyId WineRegIndex::addSubkey(KeyId parent, std::u16string_view name) {
    if (keys_[parent].subkeys == kNone) {
        keys_[parent].subkeys = static_cast<uint32_t>(subkeyLists_.size());
        subkeyLists_.emplace_back();
    }
    const uint32_t list = keys_[parent].subkeys;
    const auto [at, found] =
        locateSubkey(subkeyLists_[list], name, [this](KeyId id) { return this->name(id); });
    if (found) return subkeyLists_[list][at];
    const KeyId id = addKey(parent, name);
    std::vector<KeyId>& subs = subkeyLists_[list];
    subs.insert(subs.begin() + static_cast<ptrdiff_t>(at), id);
    return id;
}

uint32_t WineRegIndex::addSection(KeyId key, uint32_t begin) {
    const uint32_t at = static_cast<uint32_t>(sections_.size());
    sections_.push_back({begin, begin, kNone});
    IndexedKey& k = keys_[key];
    if (k.lastSection == kNone)
        k.firstSection = at;
    else
        sections_[k.lastSection].next = at;
    k.lastSection = at;
    return at;
}

const std::vector<KeyId>& WineRegIndex::subkeys(KeyId id) const {
    static const std::vector<KeyId> kNoSubkeys;
    return keys_[id].subkeys == kNone ? kNoSubkeys : subkeyLists_[keys_[id].subkeys];
}

KeyId WineRegIndex::findSubkey(KeyId parent, std::u16string_view name) const {
    const std::vector<KeyId>& subs = subkeys(parent);
    const auto [at, found] = locateSubkey(subs, name, [this](KeyId id) { return this->name(id); });
    return found ? subs[at] : kNoKey;
}

const std::vector<Value>& WineRegIndex::values(KeyId id) {
    IndexedKey& k = keys_[id];
    if (k.values != kNone) return values_[k.values];
    std::vector<Value> read;
    for (uint32_t s = k.firstSection; s != kNone; s = sections_[s].next) {
        LineReader lines(
            std::string_view(text_).substr(sections_[s].begin, sections_[s].end - sections_[s].begin));
        std::string_view line;
        bool nul = false;
        while (lines.next(line, nul)) {
            const std::string_view rest = afterBlanks(line);
            if (rest.empty() || (rest[0] != '@' && rest[0] != '"')) continue;
            Value v;
            switch (parseValueLine(rest, lines, v, nullptr)) {
                case ValueLine::kBadName:
                    continue;
                case ValueLine::kBadData:
                    v.type = 0;
                    v.data.clear();
                    break;
                case ValueLine::kRead:
                    break;
            }
            setValueIn(read, std::move(v));
        }
    }
    k.values = static_cast<uint32_t>(values_.size());
    values_.push_back(std::move(read));
    return values_.back();
}

const Value* WineRegIndex::findValue(KeyId id, std::u16string_view name) {
    return findValueIn(values(id), name);
}

}  // namespace qorda::winereg
