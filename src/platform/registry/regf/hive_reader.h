// A regf hive read in place, over bytes that stay where they are (a read-only mapping of the file,
// or a replayed copy of it). Opening checks the base block and the root key and nothing else; every
// later read touches only the cells it needs, and checks each of them first: that it lies inside
// the hive bins data and inside one hive bin, that it is in use, that its record fits in it.
//
// Keys and values are named by their cell offsets. Reads keep "found", "not found" and "damaged"
// apart; a damaged part comes with the reason, in words, and spoils only the read that met it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/regf/names.h"
#include "platform/registry/regf/regf_layout.h"

namespace qorda::regf {

enum class Lookup { Found, NotFound, Damaged };

struct BaseBlock {
    uint32_t sequence1 = 0, sequence2 = 0;
    uint32_t minorVersion = 0;
    uint32_t rootCell = 0;
    uint32_t binsDataSize = 0;
    uint64_t timestamp = 0;
    bool checksumOk = false;
};

// The base block's fields, or false with why when the bytes are no primary hive file.
bool readBaseBlock(Bytes file, BaseBlock& out, std::string& why);

class HiveReader {
  public:
    // Nothing when file is no hive or its root key cannot be read; why then says what is wrong.
    static std::unique_ptr<HiveReader> open(Bytes file, std::string& why);

    const BaseBlock& base() const { return base_; }
    uint32_t root() const { return base_.rootCell; }

    // True when off names a key node; why says otherwise what is there.
    bool isKey(uint32_t off, std::string& why);
    bool keyName(uint32_t key, StoredName& name, std::string& why);
    // The key's parent as its record names it (unchecked: the root's names none).
    bool keyParent(uint32_t key, uint32_t& parent, std::string& why);
    // The cell offsets of the key's subkeys in the order of its subkey list (the order Windows
    // enumerates them in); the list stays valid as long as the reader.
    bool subkeys(uint32_t key, const std::vector<uint32_t>*& list, std::string& why);
    // The name of one of them, checked to be a subkey of key.
    bool subkeyName(uint32_t key, uint32_t child, StoredName& name, std::string& why);
    // The names of the first limit of them, in list order; one that cannot be read is left out and
    // its reason added to damaged. False (with why) when the list itself cannot be read. at, when
    // given, gets the place in the list of each name.
    bool subkeyNames(uint32_t key, std::vector<StoredName>& names, std::vector<std::string>& damaged,
                     std::string& why, size_t limit = SIZE_MAX, std::vector<size_t>* at = nullptr);
    // True when child is the entry at place at of key's subkey list and a listing found it in
    // order (see SubkeyList::ordered), so that a lookup of its name finds it there; its name then.
    bool listedInOrder(uint32_t key, size_t at, uint32_t child, StoredName& name);
    Lookup findSubkey(uint32_t key, std::u16string_view upcasedName, uint32_t& found, std::string& why);

    // The cell offsets of the key's values, in stored order.
    bool values(uint32_t key, std::vector<uint32_t>& list, std::string& why);
    bool valueName(uint32_t value, StoredName& name, std::string& why);
    // The value's type and bytes, read whole (big-data values from all their segments).
    bool valueData(uint32_t value, uint32_t& type, std::string& data, std::string& why);
    // The same without a copy: data then lies in the hive, or in scratch when it had to be put
    // together from big-data segments; valid while both are.
    bool valueBytes(uint32_t value, uint32_t& type, Bytes& data, std::string& scratch, std::string& why);
    // The name found, when name is given, as valueName would give it.
    Lookup findValue(uint32_t key, std::u16string_view upcasedName, uint32_t& found, std::string& why,
                     StoredName* name = nullptr);

    // The data of the cell in use at off (a cell offset), checked as above.
    bool cell(uint32_t off, Bytes& data, std::string& why) {
        const CachedCell& cached = cells_[(off / 8) % cells_.size()];
        if (cached.off != off) return readCell(off, data, why);
        data = cached.data;
        return true;
    }

  private:
    HiveReader(Bytes file, const BaseBlock& base) : file_(file), base_(base) {}
    bool binOf(uint32_t off, uint32_t& start, uint32_t& end, std::string& why);
    bool readCell(uint32_t off, Bytes& data, std::string& why);
    bool checkCell(uint32_t off, Bytes& data, std::string& why);
    bool record(uint32_t off, const char (&sig)[3], size_t fixedSize, Bytes& data, std::string& why) {
        if (!cell(off, data, why)) return false;
        return (data.size() >= fixedSize && hasSignature(data.data(), sig)) || notRecord(off, sig, why);
    }
    bool notRecord(uint32_t off, const char (&sig)[3], std::string& why);
    // The name in the key record nk (read from the cell at key).
    bool nameOfKey(uint32_t key, Bytes nk, StoredName& name, std::string& why);
    // Halves a subkey list of count entries, whose i-th cell and name nameAt(i, cell, name, why)
    // reads; at: where found.
    template <class NameAt>
    Lookup halve(size_t count, NameAt nameAt, std::u16string_view upcasedName, uint32_t& found, size_t& at,
                 std::string& why);
    // A subkey list's cell, checked: its kind and where its entries lie.
    struct ListCell {
        const unsigned char* entries = nullptr;
        size_t count = 0, stride = 0;
        bool index = false;  // "ri": its entries are lists
        uint32_t entry(size_t i) const { return le32(entries + i * stride); }
    };
    bool listCell(uint32_t list, ListCell& out, std::string& why);
    // The key's value list: count entries of 4 bytes from entries (none when count is 0).
    bool valueList(uint32_t key, const unsigned char*& entries, uint32_t& count, std::string& why);
    // True when every entry that halving meets on its way past the first listed ones of list can
    // be read and sorts after last, the last of them.
    bool halvingPassesBy(uint32_t key, const std::vector<uint32_t>& list, size_t listed,
                         const StoredName& last);
    bool gatherList(uint32_t list, int depth, uint32_t limit, std::vector<uint32_t>& out, std::string& why);

    Bytes file_;
    BaseBlock base_;
    // The hive bin of each page met so far: its start and end (cell offsets); end 0 when not yet
    // looked for, 1 when the page is in no bin. Filled as pages are met.
    std::vector<std::pair<uint32_t, uint32_t>> bins_;
    // The cells read last, each in slot (offset / 8 % size), as checked then: a view reads a key's
    // record again for each of its subkeys and values it looks up.
    struct CachedCell {
        uint64_t off = UINT64_MAX;  // no cell offset
        Bytes data;
    };
    std::array<CachedCell, 16> cells_;
    struct Probe {
        size_t index = SIZE_MAX;
        StoredName name;
    };
    static constexpr size_t kProbesKept = 4096;
    struct SubkeyList {
        std::vector<uint32_t> cells;
        // The entries before this one were listed, each sorts after the one before it (as Windows
        // keeps them), and halving reaches them as if the whole list were in order: a lookup may
        // then try the entry after the last one found before it halves the list, since a view
        // opens the subkeys it listed in their order. Found by a listing.
        size_t ordered = 0;
        size_t lastFound = SIZE_MAX;
        // Names read while halving, each in slot (entry % size), checked as they were read.
        std::vector<Probe> probes;
    };
    std::unordered_map<uint32_t, SubkeyList> subkeys_;
    // The value names of the key whose values were last looked up, in list order.
    uint32_t valuesOf_ = kNoCell;
    std::vector<std::pair<StoredName, uint32_t>> valueNames_;
};

// "0x1a20": offsets in reasons.
std::string hexOffset(uint32_t off);

}  // namespace qorda::regf
