#include "platform/registry/regf/hive_reader.h"

#include <algorithm>
#include <cstdio>

namespace qorda::regf {
namespace {

// Subkey lists nest one level (an index root over leaves); a few more are tolerated, no more.
constexpr int kMaxListDepth = 4;
// Windows never writes a value larger than this; a bigger size is damage, not data.
constexpr uint32_t kMaxValueSize = 0x7FFFFFFFu;

bool fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

}  // namespace

std::string hexOffset(uint32_t off) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", off);
    return buf;
}

bool readBaseBlock(Bytes file, BaseBlock& out, std::string& why) {
    if (file.size() < 4 || std::memcmp(file.data(), "regf", 4) != 0)
        return fail(why, "not a Windows NT Registry hive file (it does not begin with \"regf\")");
    if (file.size() < kBaseBlockSize + kBinHeaderSize)
        return fail(why, "the file is too small to hold a hive (" + std::to_string(file.size()) + " bytes)");
    const unsigned char* b = file.data();
    out.sequence1 = le32(b + kSequence1);
    out.sequence2 = le32(b + kSequence2);
    out.timestamp = le64(b + kTimestamp);
    out.minorVersion = le32(b + kMinorVersion);
    out.rootCell = le32(b + kRootCell);
    out.binsDataSize = le32(b + kBinsDataSize);
    out.checksumOk = baseBlockChecksum(b) == le32(b + kChecksum);
    if (le32(b + kMajorVersion) != 1)
        return fail(why, "the hive format version " + std::to_string(le32(b + kMajorVersion)) + "." +
                             std::to_string(out.minorVersion) + " is not one this program reads");
    if (le32(b + kFileType) != kFileTypePrimary)
        return fail(why, "it is a transaction log or another kind of file, not a primary hive file");
    if (out.binsDataSize == 0 || out.binsDataSize % kPageSize != 0)
        return fail(why, "its header gives an impossible size of the hive data (" +
                             std::to_string(out.binsDataSize) + " bytes)");
    if (kBaseBlockSize + static_cast<uint64_t>(out.binsDataSize) > file.size())
        return fail(why, "the file is cut short (its header gives " + std::to_string(out.binsDataSize) +
                             " bytes of hive data; the file holds " +
                             std::to_string(file.size() - kBaseBlockSize) + ")");
    return true;
}

std::unique_ptr<HiveReader> HiveReader::open(Bytes file, std::string& why) {
    BaseBlock base;
    if (!readBaseBlock(file, base, why)) return nullptr;
    if (std::memcmp(file.data() + kBaseBlockSize, "hbin", 4) != 0)
        return fail(why, "the hive data does not begin with a hive bin"), nullptr;
    std::unique_ptr<HiveReader> r(new HiveReader(file, base));
    // The last page must lie in a bin that ends where the hive data ends: this finds a hive whose
    // bins stop short (lost or overwritten pages) without reading the pages in between.
    uint32_t start = 0, end = 0;
    const uint32_t lastPage = base.binsDataSize - kPageSize;
    if (!r->binOf(lastPage, start, end, why) || end != base.binsDataSize) {
        const unsigned char* bins = file.data() + kBaseBlockSize;
        uint32_t p = lastPage;
        while (p > 0 && std::memcmp(bins + p, "hbin", 4) != 0) p -= kPageSize;
        const uint32_t stop = p + le32(bins + p + kBinSize);
        return fail(why, "its data is damaged (no hive bin reaches the end of the hive data at " +
                             hexOffset(base.binsDataSize) + "; the last one ends at " + hexOffset(stop) +
                             ")"),
               nullptr;
    }
    Bytes root;
    if (!r->record(base.rootCell, "nk", kNkName, root, why)) {
        why = "its root key cannot be read: " + why;
        return nullptr;
    }
    if (!(le16(root.data() + kNkFlags) & kKeyHiveEntry))
        return fail(why, "the header's root key (at " + hexOffset(base.rootCell) +
                             ") is not marked as the hive's root key"),
               nullptr;
    return r;
}

bool HiveReader::binOf(uint32_t off, uint32_t& start, uint32_t& end, std::string& why) {
    const uint32_t page = off / kPageSize;
    if (bins_.empty()) bins_.resize(base_.binsDataSize / kPageSize);
    if (bins_[page].second > 1) {
        start = bins_[page].first;
        end = bins_[page].second;
        return true;
    }
    if (bins_[page].second == 1) return fail(why, "offset " + hexOffset(off) + " is in no hive bin");
    // The bin's header is at the start of this page or of an earlier one.
    const unsigned char* bins = file_.data() + kBaseBlockSize;
    for (uint32_t q = page;; --q) {
        const uint32_t p = q * kPageSize;
        if (bins_[q].second > 1) {
            if (bins_[q].second <= off) break;  // a known bin that ends before off
            start = bins_[q].first;
            end = bins_[q].second;
        } else if (bins_[q].second == 0 && std::memcmp(bins + p, "hbin", 4) == 0) {
            const uint32_t says = le32(bins + p + kBinOffset);
            const uint32_t size = le32(bins + p + kBinSize);
            if (says != p)
                return fail(why, "the hive bin at " + hexOffset(p) + " says it is at " + hexOffset(says));
            if (size < kPageSize || size % kPageSize != 0 || size > base_.binsDataSize - p)
                return fail(why, "the hive bin at " + hexOffset(p) + " has an impossible size (" +
                                     std::to_string(size) + " bytes)");
            if (p + size <= off) break;
            start = p;
            end = p + size;
        } else if (q == 0 || bins_[q].second == 1) {
            break;
        } else {
            continue;
        }
        for (uint32_t r = q; r <= page; ++r) bins_[r] = {start, end};
        return true;
    }
    bins_[page] = {0, 1};  // remembered, so a later read does not search again
    return fail(why, "offset " + hexOffset(off) + " is in no hive bin");
}

bool HiveReader::readCell(uint32_t off, Bytes& data, std::string& why) {
    // Most cells lie inside one page of a bin met before: every check below in a few steps, and
    // no hive bin header can lie inside them. The rest, and whatever fails, goes the long way,
    // which says why.
    const uint32_t page = off / kPageSize;
    if (off % 8 == 0 && off < base_.binsDataSize && page < bins_.size() && bins_[page].second > 1) {
        const unsigned char* at = file_.data() + kBaseBlockSize + off;
        const int64_t size = static_cast<int32_t>(le32(at));
        const uint64_t len = static_cast<uint64_t>(-size);
        if (size < 0 && len >= 8 && off >= bins_[page].first + kBinHeaderSize &&
            off + len <=
                std::min<uint64_t>(bins_[page].second, (static_cast<uint64_t>(page) + 1) * kPageSize)) {
            data = Bytes(at + 4, static_cast<size_t>(len - 4));
            cells_[(off / 8) % cells_.size()] = {off, data};
            return true;
        }
    }
    return checkCell(off, data, why);
}

bool HiveReader::checkCell(uint32_t off, Bytes& data, std::string& why) {
    if (off % 8 != 0 || off >= base_.binsDataSize || base_.binsDataSize - off < 8)
        return fail(why, "the cell offset " + hexOffset(off) + " is outside the hive data");
    uint32_t binStart = 0, binEnd = 0;
    // The bin of a page met before, without a call: most cells lie in pages read before.
    if (const uint32_t page = off / kPageSize; page < bins_.size() && bins_[page].second > 1) {
        binStart = bins_[page].first;
        binEnd = bins_[page].second;
    } else if (!binOf(off, binStart, binEnd, why)) {
        return false;
    }
    if (off < binStart + kBinHeaderSize)
        return fail(why, "the cell offset " + hexOffset(off) + " points into a hive bin's header");
    const unsigned char* at = file_.data() + kBaseBlockSize + off;
    const int32_t size = static_cast<int32_t>(le32(at));
    if (size >= 0) return fail(why, "the cell at " + hexOffset(off) + " is not in use");
    const uint32_t len = static_cast<uint32_t>(-static_cast<int64_t>(size));
    if (len < 8 || len > binEnd - off)
        return fail(why, "the cell at " + hexOffset(off) + " has an impossible size (" + std::to_string(len) +
                             " bytes in a hive bin ending at " + hexOffset(binEnd) + ")");
    // Another bin's header inside the cell: the bins overlap.
    for (uint32_t p = (off & ~static_cast<uint32_t>(kPageSize - 1)) + kPageSize; p < off + len;
         p += kPageSize)
        if (std::memcmp(file_.data() + kBaseBlockSize + p, "hbin", 4) == 0)
            return fail(why, "the cell at " + hexOffset(off) + " runs over the hive bin header at " +
                                 hexOffset(p) + " (the hive bins overlap)");
    data = Bytes(at + 4, len - 4);
    cells_[(off / 8) % cells_.size()] = {off, data};
    return true;
}

bool HiveReader::notRecord(uint32_t off, const char (&sig)[3], std::string& why) {
    return fail(why, std::string("the cell at ") + hexOffset(off) + " is not a \"" + sig + "\" record");
}

bool HiveReader::isKey(uint32_t off, std::string& why) {
    Bytes data;
    return record(off, "nk", kNkName, data, why);
}

bool HiveReader::keyName(uint32_t key, StoredName& name, std::string& why) {
    Bytes nk;
    if (!record(key, "nk", kNkName, nk, why)) return false;
    return nameOfKey(key, nk, name, why);
}

bool HiveReader::keyParent(uint32_t key, uint32_t& parent, std::string& why) {
    Bytes nk;
    if (!record(key, "nk", kNkName, nk, why)) return false;
    parent = le32(nk.data() + kNkParent);
    return true;
}

bool HiveReader::nameOfKey(uint32_t key, Bytes nk, StoredName& name, std::string& why) {
    const size_t len = le16(nk.data() + kNkNameLength);
    if (len > nk.size() - kNkName)
        return fail(why, "the name of the key at " + hexOffset(key) + " runs past the end of its cell");
    name.bytes = nk.subspan(kNkName, len);
    name.compressed = (le16(nk.data() + kNkFlags) & kKeyCompressedName) != 0;
    if (!name.compressed && len % 2) name.bytes = name.bytes.first(len - 1);
    return true;
}

bool HiveReader::listCell(uint32_t list, ListCell& out, std::string& why) {
    Bytes data;
    if (!cell(list, data, why)) return false;
    if (data.size() < kListEntries)
        return fail(why, "the subkey list at " + hexOffset(list) + " is cut short");
    const unsigned char* d = data.data();
    out.count = le16(d + kListCount);
    out.index = hasSignature(d, "ri");
    if (hasSignature(d, "li") || out.index) {
        out.stride = 4;
    } else if (hasSignature(d, "lf") || hasSignature(d, "lh")) {
        out.stride = 8;
    } else {
        return fail(why, "the cell at " + hexOffset(list) + " is not a subkey list");
    }
    if (out.count * out.stride > data.size() - kListEntries)
        return fail(why,
                    "the subkey list at " + hexOffset(list) + " holds more entries than fit in its cell");
    out.entries = d + kListEntries;
    return true;
}

bool HiveReader::gatherList(uint32_t list, int depth, uint32_t limit, std::vector<uint32_t>& out,
                            std::string& why) {
    ListCell l;
    if (!listCell(list, l, why)) return false;
    if (l.index && depth >= kMaxListDepth)
        return fail(why, "the subkey lists at " + hexOffset(list) + " nest too deeply (or form a loop)");
    if (!l.index && l.count > limit - std::min<size_t>(limit, out.size()))
        return fail(
            why, "the subkey lists at " + hexOffset(list) + " hold more entries than the hive has room for");
    for (size_t i = 0; i < l.count; ++i) {
        const uint32_t entry = l.entry(i);
        if (l.index) {
            if (!gatherList(entry, depth + 1, limit, out, why)) return false;
        } else {
            out.push_back(entry);
        }
    }
    return true;
}

bool HiveReader::subkeys(uint32_t key, const std::vector<uint32_t>*& list, std::string& why) {
    if (auto it = subkeys_.find(key); it != subkeys_.end()) {
        list = &it->second.cells;
        return true;
    }
    Bytes nk;
    if (!record(key, "nk", kNkName, nk, why)) return false;
    std::vector<uint32_t> found;
    if (le32(nk.data() + kNkSubkeyCount) != 0) {
        // Every key of a list is a cell of at least 80 bytes: no honest list holds more than this.
        const uint32_t limit = base_.binsDataSize / 80;
        if (!gatherList(le32(nk.data() + kNkSubkeyList), 0, limit, found, why)) {
            why = "the subkey list of the key at " + hexOffset(key) + " is damaged: " + why;
            return false;
        }
    }
    SubkeyList& entry = subkeys_[key];
    entry.cells = std::move(found);
    list = &entry.cells;
    return true;
}

bool HiveReader::subkeyNames(uint32_t key, std::vector<StoredName>& names, std::vector<std::string>& damaged,
                             std::string& why, size_t limit, std::vector<size_t>* at) {
    names.clear();
    if (at) at->clear();
    const std::vector<uint32_t>* list = nullptr;
    if (!subkeys(key, list, why)) return false;
    names.reserve(std::min(limit, list->size()));
    bool sorted = true;
    size_t i = 0;
    for (; i < list->size() && names.size() < limit; ++i) {
        StoredName name;
        if (!subkeyName(key, (*list)[i], name, why)) {
            damaged.push_back(why);
            sorted = false;
            continue;
        }
        if (sorted && !names.empty() && compareUpcased(names.back(), name) >= 0) sorted = false;
        names.push_back(name);
        if (at) at->push_back(i);
    }
    // The order of a rest no longer than the part listed is checked too: that costs no more than
    // the listing did. Of a longer rest only the entries that halving meets on its way to any of
    // the part listed are read (as many as the halving steps): each must sort after the last name
    // listed. Either way the lookups that follow may take the entry after the last one found, and
    // a listed subkey may be opened by its place, where halving finds it.
    size_t ordered = sorted && i == list->size() ? i : 0;
    if (sorted && i < list->size() && !names.empty()) {
        const size_t listed = i;
        if (list->size() - i <= i) {
            StoredName previous = names.back(), name;
            std::string ignored;
            bool restSorted = true;
            for (; i < list->size() && restSorted; ++i) {
                restSorted = subkeyName(key, (*list)[i], name, ignored) && compareUpcased(previous, name) < 0;
                previous = name;
            }
            if (restSorted) ordered = list->size();
        }
        if (ordered == 0 && halvingPassesBy(key, *list, listed, names.back())) ordered = listed;
    }
    SubkeyList& entry = subkeys_[key];
    entry.ordered = std::max(entry.ordered, ordered);
    return true;
}

bool HiveReader::halvingPassesBy(uint32_t key, const std::vector<uint32_t>& list, size_t listed,
                                 const StoredName& last) {
    // The way halving takes to the end of the part listed: every search for a name in that part
    // meets the entries beyond it on this way only, and goes past them as the list were in order
    // when each sorts after the last name listed.
    std::string ignored;
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (mid < listed) {
            lo = mid + 1;
            continue;
        }
        StoredName name;
        if (!subkeyName(key, list[mid], name, ignored) || compareUpcased(last, name) >= 0) return false;
        hi = mid;
    }
    return true;
}

bool HiveReader::listedInOrder(uint32_t key, size_t at, uint32_t child, StoredName& name) {
    const auto it = subkeys_.find(key);
    std::string why;
    return it != subkeys_.end() && at < it->second.ordered && it->second.cells[at] == child &&
           subkeyName(key, child, name, why);
}

bool HiveReader::subkeyName(uint32_t key, uint32_t child, StoredName& name, std::string& why) {
    Bytes nk;
    if (!record(child, "nk", kNkName, nk, why)) return false;
    // A subkey names its parent: a list that points elsewhere (at an ancestor, at itself) is damage,
    // and walking it could go round for ever.
    if (le32(nk.data() + kNkParent) != key || child == key || child == base_.rootCell)
        return fail(why, "the key at " + hexOffset(child) + " is listed as a subkey of " + hexOffset(key) +
                             " but is not one");
    return nameOfKey(child, nk, name, why);
}

template <class NameAt>
Lookup HiveReader::halve(size_t count, NameAt nameAt, std::u16string_view upcasedName, uint32_t& found,
                         size_t& at, std::string& why) {
    // Windows keeps subkey lists sorted by upper-cased name and searches them by halves.
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        StoredName name;
        uint32_t child = 0;
        if (!nameAt(mid, child, name, why)) return Lookup::Damaged;
        const int c = compareUpcased(name, upcasedName);
        if (c == 0) {
            found = child;
            at = mid;
            return Lookup::Found;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return Lookup::NotFound;
}

Lookup HiveReader::findSubkey(uint32_t key, std::u16string_view upcasedName, uint32_t& found,
                              std::string& why) {
    auto gathered = subkeys_.find(key);
    if (gathered == subkeys_.end()) {
        // A leaf list is halved where it lies in the hive, with nothing copied or kept: most keys
        // a view opens are looked into once. Only an index root's leaves are gathered (once).
        Bytes nk;
        if (!record(key, "nk", kNkName, nk, why)) return Lookup::Damaged;
        if (le32(nk.data() + kNkSubkeyCount) == 0) return Lookup::NotFound;
        ListCell leaf;
        if (!listCell(le32(nk.data() + kNkSubkeyList), leaf, why)) {
            why = "the subkey list of the key at " + hexOffset(key) + " is damaged: " + why;
            return Lookup::Damaged;
        }
        if (!leaf.index) {
            size_t at = 0;
            auto nameAt = [&](size_t i, uint32_t& child, StoredName& name, std::string& why) {
                child = leaf.entry(i);
                return subkeyName(key, child, name, why);
            };
            return halve(leaf.count, nameAt, upcasedName, found, at, why);
        }
        const std::vector<uint32_t>* list = nullptr;
        if (!subkeys(key, list, why)) return Lookup::Damaged;
        gathered = subkeys_.find(key);
    }
    SubkeyList& entry = gathered->second;
    const std::vector<uint32_t>& list = entry.cells;
    if (entry.lastFound + 1 < entry.ordered) {
        // In a part whose names all differ and are in order, and which halving reaches as if the
        // whole list were, the one that matches is the one halving would find.
        StoredName name;
        const uint32_t next = list[entry.lastFound + 1];
        if (subkeyName(key, next, name, why) && equalsUpcased(name, upcasedName)) {
            ++entry.lastFound;
            found = next;
            return Lookup::Found;
        }
    }
    // The names met while halving are kept: every search of a list starts with the same entries,
    // and searches for neighbours share most of their way.
    if (entry.probes.empty()) entry.probes.resize(std::min(list.size(), kProbesKept));
    auto nameAt = [&](size_t i, uint32_t& child, StoredName& name, std::string& why) {
        child = list[i];
        Probe& p = entry.probes[i % entry.probes.size()];
        if (p.index == i) {
            name = p.name;
            return true;
        }
        if (!subkeyName(key, child, name, why)) return false;
        p = {i, name};
        return true;
    };
    size_t at = 0;
    const Lookup outcome = halve(list.size(), nameAt, upcasedName, found, at, why);
    if (outcome == Lookup::Found) entry.lastFound = at;
    return outcome;
}

bool HiveReader::valueList(uint32_t key, const unsigned char*& entries, uint32_t& count, std::string& why) {
    Bytes nk;
    if (!record(key, "nk", kNkName, nk, why)) return false;
    count = le32(nk.data() + kNkValueCount);
    if (count == 0) return true;
    Bytes data;
    if (!cell(le32(nk.data() + kNkValueList), data, why))
        return fail(why, "the value list of the key at " + hexOffset(key) + " is damaged: " + why);
    if (count > data.size() / 4)
        return fail(
            why, "the value list of the key at " + hexOffset(key) + " holds fewer entries than the key says");
    entries = data.data();
    return true;
}

bool HiveReader::values(uint32_t key, std::vector<uint32_t>& list, std::string& why) {
    list.clear();
    const unsigned char* entries = nullptr;
    uint32_t count = 0;
    if (!valueList(key, entries, count, why)) return false;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) list.push_back(le32(entries + 4 * i));
    return true;
}

bool HiveReader::valueName(uint32_t value, StoredName& name, std::string& why) {
    Bytes vk;
    if (!record(value, "vk", kVkName, vk, why)) return false;
    const size_t len = le16(vk.data() + kVkNameLength);
    if (len > vk.size() - kVkName)
        return fail(why, "the name of the value at " + hexOffset(value) + " runs past the end of its cell");
    name.bytes = vk.subspan(kVkName, len);
    name.compressed = (le16(vk.data() + kVkFlags) & kValueCompressedName) != 0;
    if (!name.compressed && len % 2) name.bytes = name.bytes.first(len - 1);
    return true;
}

bool HiveReader::valueData(uint32_t value, uint32_t& type, std::string& out, std::string& why) {
    Bytes data;
    if (!valueBytes(value, type, data, out, why)) return false;
    if (data.empty())
        out.clear();
    else if (data.data() != reinterpret_cast<const unsigned char*>(out.data()))  // not put together in out
        out.assign(reinterpret_cast<const char*>(data.data()), data.size());
    return true;
}

bool HiveReader::valueBytes(uint32_t value, uint32_t& type, Bytes& bytes, std::string& scratch,
                            std::string& why) {
    Bytes vk;
    if (!record(value, "vk", kVkName, vk, why)) return false;
    type = le32(vk.data() + kVkType);
    const uint32_t sizeField = le32(vk.data() + kVkDataSize);
    const uint32_t size = sizeField & ~kDataInline;
    const uint32_t dataCell = le32(vk.data() + kVkDataOffset);
    bytes = Bytes();
    if (sizeField & kDataInline) {
        if (size > 4)
            return fail(why, "the value at " + hexOffset(value) + " claims more data than it holds");
        bytes = vk.subspan(kVkDataOffset, size);
        return true;
    }
    if (size == 0) return true;
    if (size > kMaxValueSize || size > base_.binsDataSize)
        return fail(why, "the value at " + hexOffset(value) + " claims more data than the hive holds");
    Bytes data;
    if (!cell(dataCell, data, why))
        return fail(why, "the data of the value at " + hexOffset(value) + ": " + why);
    if (size <= data.size()) {
        bytes = data.first(size);
        return true;
    }
    if (data.size() < kDbSegmentList + 4 || !hasSignature(data.data(), "db"))
        return fail(why, "the data of the value at " + hexOffset(value) + " is longer than its cell");
    // Big data: segments of kBigDataSegment bytes, listed in a cell of their own.
    const size_t segments = le16(data.data() + kDbSegmentCount);
    Bytes list;
    if (!cell(le32(data.data() + kDbSegmentList), list, why))
        return fail(why, "the segment list of the value at " + hexOffset(value) + ": " + why);
    if (segments > list.size() / 4 || static_cast<uint64_t>(segments) * kBigDataSegment < size)
        return fail(why, "the value at " + hexOffset(value) + " has fewer data segments than its size needs");
    scratch.clear();
    scratch.reserve(size);
    for (size_t i = 0; i < segments && scratch.size() < size; ++i) {
        Bytes seg;
        if (!cell(le32(list.data() + 4 * i), seg, why))
            return fail(why, "a data segment of the value at " + hexOffset(value) + ": " + why);
        const size_t take = std::min<size_t>(kBigDataSegment, size - scratch.size());
        if (seg.size() < take)
            return fail(why,
                        "a data segment of the value at " + hexOffset(value) + " is shorter than its data");
        scratch.append(reinterpret_cast<const char*>(seg.data()), take);
    }
    bytes = Bytes(reinterpret_cast<const unsigned char*>(scratch.data()), scratch.size());
    return true;
}

Lookup HiveReader::findValue(uint32_t key, std::u16string_view upcasedName, uint32_t& found, std::string& why,
                             StoredName* foundName) {
    if (key != valuesOf_) {
        // Index the key's value names once (as views of the hive's bytes): a view reads several
        // values of each key in turn.
        valuesOf_ = kNoCell;
        valueNames_.clear();
        const unsigned char* entries = nullptr;
        uint32_t count = 0;
        if (!valueList(key, entries, count, why)) return Lookup::Damaged;
        valueNames_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = le32(entries + 4 * i);
            StoredName name;
            if (!valueName(v, name, why)) {
                // The value sought may be this one: no index then.
                valueNames_.clear();
                return Lookup::Damaged;
            }
            valueNames_.emplace_back(name, v);
        }
        valuesOf_ = key;
    }
    for (const auto& [name, v] : valueNames_)
        if (equalsUpcased(name, upcasedName)) {
            found = v;
            if (foundName) *foundName = name;
            return Lookup::Found;
        }
    return Lookup::NotFound;
}

}  // namespace qorda::regf
