/*
 * Builds the recovered hive in out.hive from the primary file's bytes and its logs. Each log's
 * header is checked first. An older-format log that applies is written into the image at once and
 * ends the work, while entries of newer-format logs are only gathered, then cut off at the first
 * damage, sorted by sequence number and applied together. Entries point into the log bytes, so
 * those must stay in place until replayLogs returns. Bounds are checked while entries are
 * gathered, and the header's sequence numbers and checksum are written last.
 */
#include "platform/registry/regf/log_replay.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/regf/marvin32.h"

namespace qorda::regf {
namespace {

// Log headers take one sector, and entries, their sizes and the page ranges they name are all
// multiples of it.
constexpr size_t kSector = 512;
// Both hashes lie inside these 40 bytes, at 24 and 32; the page references follow directly.
constexpr size_t kEntryHeader = 40;
constexpr size_t kFileName = 48, kFileNameSize = 64;
constexpr size_t kGuids = 112, kGuidsSize = 32;  // the resource manager's and the log's identifiers
constexpr size_t kGuidSignature = 164;
// The largest hive the replay builds: the regf format counts in 32-bit offsets.
constexpr uint64_t kMaxHiveData = 0x7FFFF000u;

// Owns nothing: refs and data point into the log's own bytes.
struct Entry {
    uint32_t sequence = 0;
    uint32_t binsDataSize = 0;
    const unsigned char* refs = nullptr;  // (offset, size) pairs
    uint32_t pages = 0;
    const unsigned char* data = nullptr;  // the pages, one after another
    // Index into the caller's logs, which gives the name for logsUsed.
    size_t log = 0;
};

// Must pass before anything else reads the log: the size check here is what makes the fixed header
// offsets used later lie inside it.
bool validLogHeader(Bytes log, std::string& why) {
    if (log.size() < kSector || std::memcmp(log.data(), "regf", 4) != 0)
        return why = "it is not a transaction log", false;
    if (baseBlockChecksum(log.data()) != le32(log.data() + kChecksum))
        return why = "its header checksum is wrong", false;
    // The two numbers differ while a write is under way, so unequal ones mean it never finished.
    if (le32(log.data() + kSequence1) != le32(log.data() + kSequence2))
        return why = "it was not completely written", false;
    return true;
}

// A log names the hive it belongs to in its copy of the primary file's header.
bool sameHive(Bytes primary, Bytes log) {
    if (std::memcmp(primary.data() + kFileName, log.data() + kFileName, kFileNameSize) != 0) return false;
    // The identifiers count only when the primary file carries the signature; without it the file
    // name alone decides.
    if (std::memcmp(primary.data() + kGuidSignature, "rmtm", 4) == 0 &&
        std::memcmp(primary.data() + kGuids, log.data() + kGuids, kGuidsSize) != 0)
        return false;
    return true;
}

// The entries of a newer-format log from its start, up to the first one that is not sound.
std::vector<Entry> logEntries(Bytes log, size_t index, uint64_t maxBins, std::string& stopped) {
    std::vector<Entry> entries;
    // Steps by each entry's own size, which the check below keeps at 40 or more, so the loop moves
    // on every time. It also leaves log.size() - at free of wrap-around.
    for (size_t at = kSector; at + kEntryHeader <= log.size();) {
        const unsigned char* e = log.data() + at;
        // Leaves stopped empty, so the caller takes this as a normal end and sets no cut.
        if (std::memcmp(e, "HvLE", 4) != 0) break;  // the end of the entries written
        const uint32_t size = le32(e + 4);
        Entry entry;
        entry.sequence = le32(e + 12);
        entry.binsDataSize = le32(e + 16);
        entry.pages = le32(e + 20);
        entry.refs = e + kEntryHeader;
        entry.log = index;
        const std::string which = "log entry " + std::to_string(entry.sequence);
        if (size < kEntryHeader || size % kSector != 0 || size > log.size() - at) {
            stopped = which + " runs past the end of its log";
            break;
        }
        // The size had to be checked first, as the first hash runs over all of the entry after its
        // header. The second covers the header's first 32 bytes, the first hash among them.
        if (marvin32(kLogEntrySeed, e + kEntryHeader, size - kEntryHeader) != le64(e + 24) ||
            marvin32(kLogEntrySeed, e, 32) != le64(e + 32)) {
            stopped = which + " is damaged (its hash does not match)";
            break;
        }
        // The limit on pages keeps the reference table inside the entry before the loop below
        // reads it.
        if (entry.binsDataSize == 0 || entry.binsDataSize % kPageSize != 0 || entry.binsDataSize > maxBins ||
            entry.pages > (size - kEntryHeader) / 8) {
            stopped = which + " is not sound";
            break;
        }
        // Summed in 64 bits, so that large 32-bit lengths cannot wrap to a small total.
        uint64_t total = 0;
        bool sound = true;
        for (uint32_t i = 0; i < entry.pages && sound; ++i) {
            const uint64_t off = le32(entry.refs + 8 * i), len = le32(entry.refs + 8 * i + 4);
            total += len;
            sound = off % kSector == 0 && len % kSector == 0 && off + len <= entry.binsDataSize;
        }
        // Header, references and pages must fit together: two pages of 4096 bytes need 40 + 16 +
        // 8192 = 8248 bytes, which an entry of 8704 holds.
        if (!sound || kEntryHeader + 8ull * entry.pages + total > size) {
            stopped = which + " names pages outside the hive or beyond its own end";
            break;
        }
        entry.data = entry.refs + 8ull * entry.pages;
        entries.push_back(entry);
        at += size;
    }
    return entries;
}

// Changes the image's length and the header field together. The checksum is left stale until
// closeCleanly.
bool setBinsDataSize(HiveImage& hive, uint32_t size) {
    if (!hive.resize(kBaseBlockSize + size)) return false;
    put32(hive.data() + kBinsDataSize, size);
    return true;
}

// Equal sequence numbers mark the hive as completely written. The checksum comes last because it
// covers them and the bins size.
void closeCleanly(HiveImage& hive, uint32_t sequence) {
    put32(hive.data() + kSequence1, sequence);
    put32(hive.data() + kSequence2, sequence);
    put32(hive.data() + kChecksum, baseBlockChecksum(hive.data()));
}

// The older format: a bitmap of the 512-byte pages that changed, then those pages.
bool replayOldLog(Bytes log, Replay& out, std::string& why) {
    const uint32_t binsSize = le32(log.data() + kBinsDataSize);
    if (binsSize == 0 || binsSize % kPageSize != 0 ||
        binsSize > le32(out.hive.data() + kBinsDataSize) + log.size())
        return why = "its header gives an impossible hive size", false;
    // One bit for each 512 bytes of bins data: 4096 bytes make 8 sectors, hence 1 byte of bitmap.
    const size_t bitmapBytes = binsSize / kSector / 8;
    if (log.size() < kSector + 4 + bitmapBytes || std::memcmp(log.data() + kSector, "DIRT", 4) != 0)
        return why = "its list of changed pages is missing", false;
    const unsigned char* bitmap = log.data() + kSector + 4;
    // The pages begin at the next sector boundary after the bitmap: with 1 byte of it, 517 is
    // rounded up to 1024.
    size_t page = (kSector + 4 + bitmapBytes + kSector - 1) / kSector * kSector;
    // Gathered before anything is written, so a log that ends too early leaves the image untouched
    // for the logs after it.
    std::vector<std::pair<size_t, size_t>> copies;  // (hive offset, log offset)
    // Lowest bit first: bit 9 stands for the sector 4608 bytes into the bins data. The pages lie
    // in the log without gaps, so only set bits advance page.
    for (size_t bit = 0; bit < bitmapBytes * 8; ++bit) {
        if (!(bitmap[bit / 8] & (1u << (bit % 8)))) continue;
        if (page + kSector > log.size()) return why = "it ends before its last changed page", false;
        copies.emplace_back(kBaseBlockSize + bit * kSector, page);
        page += kSector;
    }
    if (copies.empty()) return why = "it holds no changed pages", false;
    // Only ever grows the image; a smaller size in the log leaves it as it is.
    if (le32(out.hive.data() + kBinsDataSize) < binsSize && !setBinsDataSize(out.hive, binsSize))
        return why = "its header gives an impossible hive size", false;
    for (auto [to, from] : copies)
        if (!out.hive.write(to, log.data() + from, kSector))
            return why = "it changes pages outside the hive", false;
    closeCleanly(out.hive, le32(log.data() + kSequence1));
    return true;
}

}  // namespace

bool replayLogs(Bytes primary, const std::vector<LogFile>& logs, Replay& out, std::string& why,
                int primaryFd) {
    out = Replay{};
    if (primary.size() < kBaseBlockSize || std::memcmp(primary.data(), "regf", 4) != 0)
        return why = "the hive file has no header", false;
    const uint32_t primarySequence = le32(primary.data() + kSequence1);
    const uint32_t primaryBins = le32(primary.data() + kBinsDataSize);
    if (primaryBins % kPageSize != 0 || primaryBins > kMaxHiveData)
        return why = "the hive's header is damaged", false;

    // The hive grows by the pages the logs bring, no more: a log cannot make it larger than that.
    uint64_t maxBins = primaryBins;
    // Summed in 64 bits and capped afterwards. The result is both the image's capacity and the
    // limit logEntries holds each entry's size to.
    for (const LogFile& l : logs) maxBins += l.bytes.size();
    maxBins = std::min(maxBins, kMaxHiveData);
    const size_t size = kBaseBlockSize + size_t(primaryBins), capacity = kBaseBlockSize + size_t(maxBins);
    int err = 0;
    if (!(primaryFd >= 0 ? out.hive.mapFile(primaryFd, primary.size(), size, capacity, err)
                         : out.hive.copy(primary, size, capacity, err)))
        return why = std::string("there is no memory for its replay: ") + std::strerror(err), false;
    setBinsDataSize(out.hive, primaryBins);
    std::vector<std::string> refused;
    std::vector<Entry> entries;
    // The highest sequence number that may still be applied; UINT32_MAX sets no limit.
    uint32_t cut = UINT32_MAX;
    for (size_t i = 0; i < logs.size(); ++i) {
        const Bytes log = logs[i].bytes;
        std::string problem;
        if (!validLogHeader(log, problem)) {
            refused.push_back(logs[i].name + ": " + problem);
            continue;
        }
        if (!sameHive(primary, log)) {
            refused.push_back(logs[i].name + ": it belongs to another hive");
            continue;
        }
        const uint32_t type = le32(log.data() + kFileType);
        if (type == kFileTypeLogOld) {
            // Applicable only to the primary file as it was when the log was written.
            if (le64(log.data() + kTimestamp) != le64(primary.data() + kTimestamp)) {
                refused.push_back(logs[i].name + ": it was written for another state of the hive");
                continue;
            }
            if (!replayOldLog(log, out, problem)) {
                refused.push_back(logs[i].name + ": " + problem);
                continue;
            }
            out.entriesApplied = 1;
            out.logsUsed.push_back(logs[i].name);
            // Entries already gathered from newer-format logs are dropped here.
            return true;  // one old-format log brings the hive up to date
        }
        if (type != kFileTypeLogNew) {
            refused.push_back(logs[i].name + ": it is not a transaction log");
            continue;
        }
        std::string stopped;
        const std::vector<Entry> found = logEntries(log, i, maxBins, stopped);
        // Older entries are left out of the replay, but found keeps them, since its last one tells
        // where the sound part of the log ended.
        for (const Entry& e : found)
            if (e.sequence >= primarySequence) entries.push_back(e);
        if (!stopped.empty()) {
            // An entry that fails its checks ends the replay there, in whichever log the later
            // entries are: none after it is applied.
            const uint32_t lastGood =
                found.empty() ? le32(log.data() + kSequence1) - 1 : found.back().sequence;
            // The lowest one wins: logs whose last good entries are 12 and 9 give a cut of 9, with
            // the second log's reason.
            if (lastGood < cut) {
                cut = lastGood;
                out.stoppedBecause = logs[i].name + ": " + stopped;
            }
        }
    }
    // Has to wait until every log is read, as a later log can lower the cut.
    std::erase_if(entries, [&](const Entry& e) { return e.sequence > cut; });

    // In sequence order, as long as no sequence number is missing.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
    uint32_t last = 0;
    for (const Entry& e : entries) {
        // The first entry has no predecessor to compare with. Of 7, 7, 8, 10, the second 7 is
        // skipped and 10 ends the replay, with 9 reported missing.
        if (out.entriesApplied && e.sequence != last + 1) {
            if (e.sequence == last) continue;  // the same entry in both logs
            if (out.stoppedBecause.empty())
                out.stoppedBecause = "log entry " + std::to_string(last + 1) + " is missing";
            break;
        }
        // Within the capacity and the entry's own size: both checked when the entry was read.
        setBinsDataSize(out.hive, e.binsDataSize);
        const unsigned char* data = e.data;
        // The pages lie one after another in the order of their references, so data moves on by
        // each length.
        for (uint32_t i = 0; i < e.pages; ++i) {
            const uint32_t off = le32(e.refs + 8 * i), len = le32(e.refs + 8 * i + 4);
            out.hive.write(kBaseBlockSize + off, data, len);
            data += len;
        }
        last = e.sequence;
        ++out.entriesApplied;
        if (std::find(out.logsUsed.begin(), out.logsUsed.end(), logs[e.log].name) == out.logsUsed.end())
            out.logsUsed.push_back(logs[e.log].name);
    }
    // Refusals of whole logs are reported ahead of a stop inside one, all joined by semicolons.
    if (out.entriesApplied == 0) {
        why = refused.empty() ? (out.stoppedBecause.empty() ? "the logs hold nothing newer than the hive"
                                                            : out.stoppedBecause)
                              : refused.front();
        for (size_t i = 1; i < refused.size(); ++i) why += "; " + refused[i];
        return false;
    }
    closeCleanly(out.hive, last);
    return true;
}

}  // namespace qorda::regf
