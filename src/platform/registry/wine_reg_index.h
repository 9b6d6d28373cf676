// A Wine registry file read lazily: opening looks only at the key lines, found with memchr, and
// builds the key tree (names, order) with the byte ranges of each key's sections; a key's values
// and options (its link mark) are read from its sections the first time they are asked for.
// Lines are taken exactly as parseWineRegistry takes them (wine_reg_parse.h), and a key gets the
// ids the parsed tree gives it, so a tree parsed from the same text for a write shares the
// index's ids.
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
    KeyId parent(KeyId id) const { return keys_[id].parent; }
    // In Wine's order (compareNames).
    const std::vector<KeyId>& subkeys(KeyId id) const;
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
    std::vector<std::vector<KeyId>> subkeyLists_;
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
