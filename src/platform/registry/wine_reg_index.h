// A Wine registry file read lazily. Opening looks only at the key lines, found in one pass over
// a read-only mapping; a key's values and options (its link mark) are read from its sections the
// first time they are asked for. Lines are taken exactly as parseWineRegistry takes them
// (wine_reg_parse.h).
//
// A file as wineserver writes it (key lines in its order, names of plain ASCII) keeps only the
// offsets of its key lines: each key's lines are then a run of them, found by halving, and a key
// is made the first time it is reached, a parent's list of subkeys the first time it is asked for.
// Any other file is indexed whole at open, the tree of its keys built as the parser builds it.
// Either way a key's id is its place in the order keys are made, so ids are matched to a tree
// parsed for a write by their paths (the store does that).
//
// The other lines are read only with their key, so the problems known at first are those of the
// lines before the first key, the key lines, the NUL bytes and a cut-off end; a key's own lines
// add theirs when they are read, and checkEveryLine reads all.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/guarded_mapping.h"
#include "platform/registry/wine_reg_format.h"
#include "platform/registry/wine_reg_parse.h"
#include "platform/registry/wine_reg_write.h"

namespace qorda::winereg {

class WineRegIndex {
  public:
    WineRegIndex();
    // The keys of text, the whole file; isRegistry() false when it has no registry header.
    explicit WineRegIndex(std::string text);
    // The same for a file mapped (read in place, never copied).
    explicit WineRegIndex(GuardedMapping file);
    // The keys of tree, whose written text (writeWineRegistry with its sections) is text.
    WineRegIndex(const Tree& tree, std::string text, const std::vector<Section>& sections);

    bool isRegistry() const { return isRegistry_; }
    const std::string& error() const { return error_; }  // why it is no registry
    std::string_view text() const {
        return mapped_.bytes().empty() ? std::string_view(owned_) : mapped_.bytes();
    }
    // Whether the mapped file was cut short while it was read: what was read may be wrong.
    bool cut() const { return mapped_.cut(); }
    // The ";; All keys relative to " text of the file, as it stands there.
    const std::optional<std::string>& relativeTo() const { return relativeTo_; }
    // The lines read so far that parseWineRegistry reports as problems, reported the same way and
    // in line order; after checkEveryLine, all of them.
    const std::vector<Problem>& problems() const { return problems_; }
    void checkEveryLine();

    size_t keyCount() const { return keys_.size(); }
    // A name taken from the text as it stands is made UTF-16 when it is first asked for.
    std::u16string_view name(KeyId id) {
        if (keys_[id].nameInText) widenName(keys_[id]);
        return {names_.data() + keys_[id].nameAt, keys_[id].nameLen};
    }
    // The same, as a copy, without keeping the UTF-16 form.
    std::u16string nameOf(KeyId id) const;
    KeyId parent(KeyId id) const { return keys_[id].parent; }
    // In Wine's order (compareNames); made at the first call.
    const std::vector<KeyId>& subkeys(KeyId id);
    bool isLink(KeyId id);  // read from the key's sections at the first call
    KeyId findSubkey(KeyId parent, std::u16string_view name);  // kNoKey when absent

    // In Wine's order; read from the key's sections at the first call.
    const std::vector<Value>& values(KeyId id);
    const Value* findValue(KeyId id, std::u16string_view name);

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct IndexedKey {
        KeyId parent = kNoKey;
        uint32_t nameAt = 0;  // in names_, or in the text while nameInText
        uint32_t nameLen = 0;
        bool nameInText = false;        // a plain ASCII name, not made UTF-16 yet
        uint32_t firstSection = kNone;  // in sections_, linked through next
        uint32_t lastSection = kNone;
        uint32_t subkeys = kNone;  // in subkeyLists_
        uint32_t values = kNone;   // in values_, once read
        bool link = false;         // once read
        // Of a key made from the key lines (see lines_): its lines are [lineBegin, lineEnd) there,
        // its own ones (naming it, not a subkey) [lineBegin, ownEnd); its subkeys' names stand at
        // childAt in each line. Until listed, subkeys holds only the subkeys made so far, in order.
        bool listed = true;
        uint32_t lineBegin = 0;
        uint32_t ownEnd = 0;
        uint32_t lineEnd = 0;
        uint32_t childAt = 0;
        KeyId lastFound = kNoKey;  // the subkey found last by its lines: paths are walked again and again
    };
    struct SectionRange {
        uint32_t begin = 0;
        uint32_t end = 0;
        uint32_t next = kNone;
    };

    KeyId addKey(KeyId parent, std::u16string_view name);
    KeyId addSubkey(KeyId parent, std::u16string_view name);
    // The subkey named by a plain ASCII name of the text (see plainNames), made when new.
    KeyId addPlainSubkey(KeyId parent, std::string_view ascii);
    void widenName(IndexedKey& key);
    uint32_t addSection(KeyId key, uint32_t begin);
    void scan();
    // Indexes the key lines from firstKey as offsets only; false when the file is not as
    // wineserver writes it (see the top of this file).
    bool scanKeyLines(size_t afterHeader, size_t firstKey);
    // Takes the key line whose "[" is at at when its names are plain and it comes in order after
    // the last one taken; pathLen is the length of the last one's path, "[" to "]".
    bool takeKeyLine(std::string_view text, size_t at, size_t& pathLen);
    // Builds the whole tree at open, for any file.
    void scanWhole(size_t afterHeader, size_t firstKey);
    // The name at offset at of the key line lines_[line]: up to its separator or "]".
    std::string_view nameInLine(uint32_t line, uint32_t at) const;
    // The first line past lo, below hi, whose name at at differs from lo's.
    uint32_t endOfName(uint32_t lo, uint32_t hi, uint32_t at) const;
    // Makes the subkey of parent whose lines are [lo, hi).
    KeyId makeKey(KeyId parent, uint32_t lo, uint32_t hi);
    void listSubkeys(KeyId id);
    KeyId findInLines(KeyId parent, std::u16string_view name);
    // Reads one section's lines into values.
    void readSection(size_t begin, size_t end, std::vector<Value>& values, bool& link);
    // Whether the line that begins at start continues hex data of the lines before it.
    bool continuesData(size_t start);
    // Reads the values and options of a key from its sections.
    void readKey(KeyId id);
    // The 1-based number of the line that holds offset.
    size_t lineOf(size_t offset);
    // Keeps problems_ in line order: a NUL byte first in its line, a cut-off end last.
    void addProblem(size_t line, std::string_view what);

    std::string owned_;
    GuardedMapping mapped_;
    bool isRegistry_ = false;
    std::string error_;
    std::optional<std::string> relativeTo_;
    std::vector<Problem> problems_;
    std::u16string names_;
    std::u16string scratch_;  // a name looked up among subkeys
    std::vector<IndexedKey> keys_;
    std::vector<SectionRange> sections_;
    // A deque, so that what subkeys() handed out stays put when lists are made later.
    std::deque<std::vector<KeyId>> subkeyLists_;
    // The offset of the "[" of each key line, when the keys are made from them (see IndexedKey).
    bool fromLines_ = false;
    std::vector<uint32_t> lines_;
    std::u16string probe_;                   // a name of a key line made UTF-16, to compare
    std::string asciiProbe_;                 // a name looked up, when it is ASCII
    std::deque<std::vector<Value>> values_;  // a deque, so that what values() handed out stays put
    // The lines after a malformed key line: they belong to no key, and checkEveryLine reads them.
    std::vector<std::pair<uint32_t, uint32_t>> orphans_;
    // Where the continuation of hex data is known, and whether the line there continues it (see
    // continuesData); whether the lines from there belong to a key.
    size_t exactAt_ = 0;
    bool exactContinued_ = false;
    bool exactInKey_ = false;
    // The line breaks before lineAt_, for lineOf.
    size_t lineAt_ = 0;
    size_t breaksBefore_ = 0;
};

}  // namespace qorda::winereg
