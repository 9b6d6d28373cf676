#include "platform/registry/hive_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/files/file_replacement.h"
#include "platform/registry/key_path.h"
#include "platform/text/text_helpers.h"
#include "platform/text/utf16.h"

namespace qorda {
namespace {

// Win32 numbers for failures the registry layer has no name for.
constexpr int kErrorInvalidHandle = 6;
constexpr int kErrorNotEnoughMemory = 8;
constexpr int kErrorWriteFault = 29;
constexpr int kErrorDiskFull = 112;
constexpr int kErrorBadDatabase = 1009;  // "The configuration registry database is corrupt."
// Longest key name the registry accepts, in characters.
constexpr size_t kMaxKeyNameLength = 255;

int platformError(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return kErrorAccessDenied;
        case ENOENT:
        case ENOTDIR:
            return kErrorPathNotFound;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EFAULT:
            return kErrorInvalidHandle;
        case EINVAL:
        case ERANGE:
        case EOVERFLOW:
        case EEXIST:
            return kErrorInvalidParameter;
        default:
            return kErrorWriteFault;
    }
}

std::string inQuotes(std::string_view path) {
    return "\"" + std::string(path) + "\"";
}

std::string folderOf(const std::string& path) {
    std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// The transaction logs beside a hive, as they are spelled on disk.
std::vector<std::string> transactionLogs(const std::string& path) {
    std::vector<std::string> found;
    const std::filesystem::path p(path);
    const std::string base = p.filename().string();
    for (const char* ext : {".LOG1", ".LOG2"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folderOf(path), ec)) {
            const std::string name = entry.path().filename().string();
            if (equalsNoCase(name, base + ext)) {
                found.push_back(entry.path().string());
                break;
            }
        }
    }
    return found;
}

}  // namespace

namespace {
// Cell offsets count from the end of the base block; libhivex's node handles from the file's start.
constexpr RegistryStore::KeyHandle kHandleBase = regf::kBaseBlockSize;
}  // namespace

HiveStore::HiveStore(std::string path) : path_(std::move(path)) {
    load();
}

void HiveStore::refresh() {
    if (!(fileStampOf(path_) == stamp_)) load();
}

std::string HiveStore::problem() const {
    std::string text = problem_;
    if (damage_.empty()) return text;
    if (!text.empty()) text += " ";
    text += "The hive file " + inQuotes(path_) + " is damaged:";
    for (size_t i = 0; i < damage_.size(); ++i) text += (i ? "; " : " ") + damage_[i];
    if (moreDamage_) text += "; and " + std::to_string(moreDamage_) + " more damaged parts";
    return text + ".";
}

void HiveStore::noteDamage(KeyHandle key, const std::string& why) {
    constexpr size_t kShown = 5;
    std::string path, text = why;
    if (pathOf(key, path)) text = "key " + inQuotes(path) + ": " + why;
    for (const auto& d : damage_)
        if (d == text) return;
    if (damage_.size() < kShown)
        damage_.push_back(std::move(text));
    else
        ++moreDamage_;
}

bool HiveStore::pathOf(KeyHandle key, std::string& path) const {
    // Every key handed out was found in its parent's subkey list and names that parent (the
    // reader checks both), so the walk up the parents ends at the root; the bound (the deepest
    // path Windows allows) keeps a damaged chain from becoming a hang.
    constexpr size_t kMaxDepth = 512;
    uint32_t cell = 0;
    if (!cellOf(key, cell)) return false;
    std::vector<std::string> names;
    while (cell != reader_->root()) {
        regf::StoredName name;
        std::string why;
        if (names.size() == kMaxDepth || !reader_->keyName(cell, name, why) ||
            !reader_->keyParent(cell, cell, why))
            return false;
        names.push_back(regf::toUtf8(name));
    }
    path.clear();
    if (names.empty()) path = "\\";
    for (size_t i = names.size(); i-- > 0;) {
        path += names[i];
        if (i) path += '\\';
    }
    return true;
}

void HiveStore::load() {
    reader_.reset();
    file_.close();
    logPaths_.clear();
    recoveredHive_ = regf::HiveImage();
    logEntriesApplied_ = 0;
    for (RecentParent& p : parents_) p = RecentParent();
    haveLast_ = false;
    damage_.clear();
    moreDamage_ = 0;
    dirty_ = false;
    mayWrite_ = false;
    problem_.clear();

    // Stamp first: a change after this point is seen by the next refresh.
    stamp_ = fileStampOf(path_);
    const std::string file = inQuotes(path_);
    if (!stamp_.exists) {
        problem_ = "The hive file " + file + " does not exist.";
        return;
    }
    if (S_ISDIR(stamp_.mode)) {
        problem_ = "The hive file " + file + " cannot be read: it is a folder.";
        return;
    }
    if (!S_ISREG(stamp_.mode)) {  // opening a pipe or a device could wait forever
        problem_ = "The hive file " + file + " cannot be read: it is not a regular file.";
        return;
    }
    if (stamp_.size == 0) {
        problem_ = "The hive file " + file + " cannot be read: the file is empty.";
        return;
    }
    int err = 0;
    if (!file_.open(path_, err)) {
        problem_ = "The hive file " + file + " cannot be read: " + std::strerror(err) + ".";
        return;
    }
    std::string why;
    reader_ = regf::HiveReader::open(file_.bytes(), why);
    if (!reader_) {
        problem_ = "The hive file " + file + " cannot be read: " + why + ".";
        return;
    }

    const regf::BaseBlock& base = reader_->base();
    if (base.sequence1 != base.sequence2 || !base.checksumOk) {
        dirty_ = true;
        std::string notClean = "The hive file " + file + " was not cleanly closed";
        if (!base.checksumOk) notClean += " (its header checksum is wrong)";
        logPaths_ = transactionLogs(path_);
        if (logPaths_.empty()) {
            problem_ = notClean + ": the data shown may be older than its transaction logs. It is read-only.";
            return;
        }
        problem_ = notClean + ": its transaction logs";
        for (size_t i = 0; i < logPaths_.size(); ++i) problem_ += (i ? ", " : " ") + inQuotes(logPaths_[i]);
        problem_ += " are applied when it is first read. It is read-only.";
        return;
    }
    mayWrite_ = mayReplaceFile(path_);
    if (!mayWrite_)
        problem_ = "The hive file " + file + " cannot be changed: you may not write to it or to its folder.";
}

void HiveStore::replayLogs() {
    const std::string file = inQuotes(path_);
    const regf::BaseBlock& base = reader_->base();
    std::string notClean = "The hive file " + file + " was not cleanly closed";
    if (!base.checksumOk) notClean += " (its header checksum is wrong)";

    const auto logPaths = std::exchange(logPaths_, {});
    std::vector<regf::MappedFile> mapped(logPaths.size());
    std::vector<regf::LogFile> logs;
    std::string unreadable;
    for (size_t i = 0; i < logPaths.size(); ++i) {
        int err = 0;
        if (mapped[i].open(logPaths[i], err))
            logs.push_back({inQuotes(logPaths[i]), mapped[i].bytes()});
        else
            unreadable += "; " + inQuotes(logPaths[i]) + " cannot be read: " + std::strerror(err);
    }
    regf::Replay replay;
    std::string why;
    if (regf::replayLogs(file_.bytes(), logs, replay, why, file_.fd())) {
        std::string openWhy;
        auto recovered = regf::HiveReader::open(regf::Bytes(replay.hive.data(), replay.hive.size()), openWhy);
        if (recovered) {
            recoveredHive_ = std::move(replay.hive);  // the mapping moves with it: the reader stays valid
            reader_ = std::move(recovered);
            file_.close();
            logEntriesApplied_ = replay.entriesApplied;
            problem_ = "The hive file " + file + " was recovered from transaction logs";
            for (size_t i = 0; i < replay.logsUsed.size(); ++i)
                problem_ += (i ? ", " : " ") + replay.logsUsed[i];
            problem_ += " (" + std::to_string(replay.entriesApplied) +
                        (replay.entriesApplied == 1 ? " log entry" : " log entries") + " applied)";
            if (!replay.stoppedBecause.empty())
                problem_ += "; the replay stopped early: " + replay.stoppedBecause;
            problem_ += ". It is read-only.";
            return;
        }
        why = "the hive they give cannot be read: " + openWhy;
    }
    problem_ = notClean + ": the data shown may be older than its transaction logs";
    for (size_t i = 0; i < logPaths.size(); ++i)
        problem_ += std::string(i ? ", " : " ") + inQuotes(logPaths[i]);
    problem_ += ", which cannot be applied: " + why + unreadable + ". It is read-only.";
}

bool HiveStore::cellOf(KeyHandle key, uint32_t& cell) const {
    if (!reader_ || key < kHandleBase || key - kHandleBase > UINT32_MAX) return false;
    cell = static_cast<uint32_t>(key - kHandleBase);
    return true;
}

bool HiveStore::step(uint32_t& node, std::string_view name) {
    uint32_t child = 0;
    std::string why;
    regf::upcasedUnits(name, upcased_);
    const auto outcome = reader_->findSubkey(node, upcased_, child, why);
    if (outcome == regf::Lookup::Damaged) noteDamage(node + kHandleBase, why);
    if (outcome != regf::Lookup::Found) return false;
    node = child;
    return true;
}

std::optional<RegistryStore::KeyHandle> HiveStore::findKey(std::string_view path, size_t& matched,
                                                           size_t& parts, uint32_t* parent) {
    matched = parts = 0;
    if (!reader_) return std::nullopt;
    uint32_t node = reader_->root();
    forEachKeyPathPart(path, [&](std::string_view) { return ++parts != 0; });
    forEachKeyPathPart(path, [&](std::string_view part) {
        if (parent && matched + 1 == parts) *parent = node;
        if (!step(node, part)) return false;
        ++matched;
        return true;
    });
    return node + kHandleBase;
}

std::optional<RegistryStore::KeyHandle> HiveStore::openKey(std::string_view path) {
    replayIfPending();
    if (!reader_) return std::nullopt;
    if (haveLast_ && path == lastPath_) return lastKey_;
    lastPath_.assign(path);
    haveLast_ = true;
    lastKey_.reset();
    // A view opens the keys it listed, one after another: start at their parent, found before.
    const size_t cut = path.rfind('\\');
    const bool inParent = cut != std::string_view::npos && cut > 0 && path.size() > cut + 1;
    if (inParent) {
        const std::string_view parentPath = path.substr(0, cut);
        for (size_t i = 0; i < parents_.size(); ++i) {
            if (parents_[i].path != parentPath || parents_[i].cell == kNoParent) continue;
            lastParent_ = i;
            uint32_t node = parents_[i].cell;
            if (step(node, path.substr(cut + 1))) lastKey_ = node + kHandleBase;
            return lastKey_;
        }
    }
    size_t matched = 0, parts = 0;
    uint32_t parent = kNoParent;
    const auto key = findKey(path, matched, parts, &parent);
    if (key && matched == parts) lastKey_ = key;
    if (inParent && parent != kNoParent) {
        // Kept in place of the entry used longest ago, other than the one last used.
        size_t slot = nextParent_++ % parents_.size();
        if (slot == lastParent_) slot = nextParent_++ % parents_.size();
        parents_[slot].path.assign(path.substr(0, cut));
        parents_[slot].cell = parent;
        lastParent_ = slot;
    }
    return lastKey_;
}

bool HiveStore::openSubkey(KeyHandle key, std::string_view relPath, std::optional<KeyHandle>& found) {
    replayIfPending();
    found.reset();
    uint32_t node = 0;
    if (!cellOf(key, node)) return true;
    if (forEachKeyPathPart(relPath, [&](std::string_view part) { return step(node, part); }))
        found = node + kHandleBase;
    return true;
}

std::vector<std::string> HiveStore::subkeyNames(KeyHandle key) {
    return firstSubkeyNames(key, SIZE_MAX);
}

std::vector<std::string> HiveStore::firstSubkeyNames(KeyHandle key, size_t limit) {
    std::vector<KeyHandle> handles;
    return listSubkeys(key, limit, handles);
}

std::vector<std::string> HiveStore::listSubkeys(KeyHandle key, size_t limit,
                                                std::vector<KeyHandle>& handles) {
    replayIfPending();
    handles.clear();
    std::vector<std::string> names;
    uint32_t cell = 0;
    if (!cellOf(key, cell)) return names;
    std::vector<regf::StoredName> stored;
    std::vector<size_t> at;
    std::vector<std::string> damaged;
    std::string why;
    if (!reader_->subkeyNames(cell, stored, damaged, why, limit, &at)) {
        noteDamage(key, why);
        return names;
    }
    for (const std::string& d : damaged) noteDamage(key, d);
    names.reserve(stored.size());
    for (const regf::StoredName& name : stored) names.push_back(regf::toUtf8(name));
    // Each subkey's place in the list and its cell: listedSubkey checks both.
    const std::vector<uint32_t>* list = nullptr;
    if (!reader_->subkeys(cell, list, why)) return names;
    handles.reserve(at.size());
    for (size_t i : at) handles.push_back(static_cast<KeyHandle>(i) << 32 | (*list)[i]);
    return names;
}

bool HiveStore::listedSubkey(KeyHandle key, KeyHandle listed, std::string_view name, KeyHandle& found) {
    replayIfPending();
    uint32_t cell = 0;
    regf::StoredName stored;
    const auto child = static_cast<uint32_t>(listed);
    if (!cellOf(key, cell) || !reader_->listedInOrder(cell, listed >> 32, child, stored)) return false;
    // A name as the listing gave it, in plain ASCII as stored, needs no upper-casing to compare.
    const bool same = stored.compressed && stored.bytes.size() == name.size() &&
                      std::memcmp(stored.bytes.data(), name.data(), name.size()) == 0 &&
                      std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (!same) {
        regf::upcasedUnits(name, upcased_);
        if (!regf::equalsUpcased(stored, upcased_)) return false;
    }
    found = child + kHandleBase;
    return true;
}

std::optional<RegValue> HiveStore::readValue(uint32_t value, KeyHandle key, const regf::StoredName* known) {
    regf::StoredName name;
    RegValue out;
    std::string why;
    if (known) {
        name = *known;
    } else if (!reader_->valueName(value, name, why)) {
        noteDamage(key, why);
        return std::nullopt;
    }
    // Straight from the hive's bytes to the value's text: no copy of them in between.
    regf::Bytes data;
    std::string bigData;  // used only for data put together from big-data segments
    if (!reader_->valueBytes(value, out.type, data, bigData, why)) {
        noteDamage(key, why);
        return std::nullopt;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (isStringType(out.type))
        out.data = utf16leToUtf8(bytes);
    else if (bytes.data() == bigData.data())
        out.data = std::move(bigData);
    else
        out.data.assign(bytes);
    out.name = regf::toUtf8(name);
    return out;
}

std::vector<RegValue> HiveStore::values(KeyHandle key) {
    replayIfPending();
    std::vector<RegValue> out;
    uint32_t cell = 0;
    if (!cellOf(key, cell)) return out;
    std::vector<uint32_t> list;
    std::string why;
    if (!reader_->values(cell, list, why)) {
        noteDamage(key, why);
        return out;
    }
    out.reserve(list.size());
    for (uint32_t v : list)
        if (auto value = readValue(v, key)) out.push_back(std::move(*value));
    return out;
}

std::optional<RegValue> HiveStore::value(KeyHandle key, std::string_view name) {
    replayIfPending();
    uint32_t cell = 0, found = 0;
    if (!cellOf(key, cell)) return std::nullopt;
    std::string why;
    regf::upcasedUnits(name, upcased_);
    regf::StoredName stored;
    const auto outcome = reader_->findValue(cell, upcased_, found, why, &stored);
    if (outcome == regf::Lookup::Damaged) noteDamage(key, why);
    if (outcome != regf::Lookup::Found) return std::nullopt;
    return readValue(found, key, &stored);
}

int HiveStore::commitChange(const std::function<int(hive_h*)>& change) {
    if (!writable()) return kErrorAccessDenied;
    // Write through a symbolic link to the file it names, and keep the link.
    std::error_code ec;
    std::string target = std::filesystem::canonical(path_, ec).string();
    if (ec) return platformError(ec.value());

    // Key handles are offsets into the file as it was loaded: never apply them to another file.
    if (!(fileStampOf(target) == stamp_)) return kErrorLockViolation;
    HivexOpenResult w = openHivex(target, HIVEX_OPEN_WRITE);
    if (!w.hive) return platformError(w.err);
    if (!(fileStampOf(target) == stamp_)) return kErrorLockViolation;
    if (int rc = change(w.hive.get())) return rc;

    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return platformError(errno);
    const int err = replaceFileWith(target, &old, [&](int, const std::string& writePath) {
        errno = 0;
        return hivexCalls()->hivex_commit(w.hive.get(), writePath.c_str(), 0) == 0 ? 0
                                                                                   : (errno ? errno : EIO);
    });
    if (err) return platformError(err);
    load();
    return kErrorSuccess;
}

int HiveStore::commitEdit(const std::function<bool(regf::HiveEditor&, std::string&)>& edit) {
    if (!writable()) return kErrorAccessDenied;
    std::error_code ec;
    std::string target = std::filesystem::canonical(path_, ec).string();
    if (ec) return platformError(ec.value());
    // Key handles are offsets into the file as it was loaded: never apply them to another file.
    if (!(fileStampOf(target) == stamp_)) return kErrorLockViolation;

    regf::HiveEditor editor(file_.bytes());
    std::string why;
    if (!edit(editor, why))
        return why.find("too large") != std::string::npos || why.find("too long") != std::string::npos
                   ? kErrorInvalidParameter
                   : kErrorBadDatabase;
    const std::vector<unsigned char>& bytes = editor.finish();
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) return platformError(errno);
    if (!(fileStampOf(target) == stamp_)) return kErrorLockViolation;
    const int err = replaceFileWith(target, &old, [&](int fd, const std::string&) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<size_t>(n);
        }
        return 0;
    });
    if (err) return platformError(err);
    load();
    return kErrorSuccess;
}

int HiveStore::setValue(KeyHandle key, const RegValue& value) {
    replayIfPending();
    if (value.name.find('\0') != std::string::npos) return kErrorInvalidParameter;
    uint32_t cell = 0;
    std::string why;
    if (!cellOf(key, cell)) return kErrorAccessDenied;
    if (!reader_->isKey(cell, why)) return kErrorInvalidHandle;
    const std::string data = isStringType(value.type) ? utf8ToUtf16le(value.data) : value.data;
    return commitEdit([&](regf::HiveEditor& e, std::string& why) {
        return e.setValue(cell, value.name, value.type, data, why);
    });
}

int HiveStore::deleteValue(KeyHandle key, std::string_view name) {
    replayIfPending();
    uint32_t cell = 0;
    if (!cellOf(key, cell)) return kErrorAccessDenied;
    if (!value(key, name)) return kErrorFileNotFound;
    return commitEdit([&](regf::HiveEditor& e, std::string& why) {
        bool found = false;
        return e.deleteValue(cell, name, found, why);
    });
}

int HiveStore::createKey(std::string_view path, KeyHandle& created) {
    replayIfPending();
    if (!reader_) return kErrorAccessDenied;
    const auto parts = keyPathParts(path);
    size_t have = 0, count = 0;
    auto found = findKey(path, have, count);
    if (!found) return kErrorAccessDenied;
    hive_node_h node = *found;
    if (have == parts.size()) {
        created = node;
        return kErrorSuccess;
    }
    for (size_t i = have; i < parts.size(); ++i)
        if (utf8Length(parts[i]) > kMaxKeyNameLength || parts[i].find('\0') != std::string_view::npos)
            return kErrorInvalidParameter;

    hive_node_h last = 0;
    int rc = commitChange([&](hive_h* h) {
        hive_node_h parent = node;
        for (size_t i = have; i < parts.size(); ++i) {
            parent = hivexCalls()->hivex_node_add_child(h, parent, std::string(parts[i]).c_str());
            if (!parent) return platformError(errno ? errno : EINVAL);
        }
        last = parent;
        return kErrorSuccess;
    });
    if (rc == kErrorSuccess) created = last;
    return rc;
}

}  // namespace qorda
