#include "platform/registry/wine_reg_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files/file_replacement.h"
#include "platform/files/guarded_mapping.h"
#include "platform/files/whole_file.h"
#include "platform/registry/key_path.h"
#include "platform/registry/wine_reg_escape.h"

namespace qorda {
namespace {

using winereg::KeyId;
using winereg::kNoKey;
using winereg::kRootKey;

// Longest key and value names wineserver accepts, in UTF-16 units.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// Links followed for one path before giving up (a link may point at itself).
constexpr int kMaxLinkHops = 16;

// Larger than any registry Wine writes; a bound against reading a hostile file into memory.
constexpr uint64_t kMaxFileSize = uint64_t{1} << 30;

// Replaces the file target names (through a symbolic link, the file it points at, so that the
// link stays a link) with text, keeping its permissions; the old file stays whole until the new
// one is complete.
bool replaceFile(const std::string& target, const std::string& text) {
    std::string real = target;
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    struct stat old {};
    if (::stat(real.c_str(), &old) != 0) return false;
    return replaceFileContent(real, text, &old);
}

// Now in wineserver's units: 100 ns since 1601.
uint64_t nowTicks() {
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    return static_cast<uint64_t>(since1970 / 100) + 116444736000000000ULL;
}

// The folder that holds file (through a link, the link's own folder: the prefix is where the
// file is named). wineserverRunning knows a folder by its device and inode, which stat finds
// through any link on the way, so the path needs no resolving.
std::string folderOf(const std::string& file) {
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    return dir.empty() ? "." : dir.string();
}

}  // namespace

namespace {

bool lockHeld(const std::string& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    const bool locked = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// Debian's Wine keeps its server folders in a private temporary folder whose name it writes
// to the prefix's "wineserver" file.
std::string debianServerRoot(const std::string& folder) {
    const int fd = ::open((folder + "/wineserver").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat st {};
    char buf[256];
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) return "";
    std::string name(buf, static_cast<size_t>(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
        name.pop_back();
    if (name.empty() || name.size() >= sizeof buf || name.find('/') != std::string::npos || name == "." ||
        name == ".." || name.find('\0') != std::string::npos)
        return "";
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

}  // namespace

bool wineserverRunning(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    char server[64];
    std::snprintf(server, sizeof server, "/server-%llx-%llx/lock", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    if (lockHeld("/tmp/.wine-" + std::to_string(::getuid()) + server)) return true;
    const std::string debian = debianServerRoot(folder);
    return !debian.empty() && lockHeld(debian + server);
}

WineRegStore::WineRegStore(std::string path) : path_(std::move(path)), folder_(folderOf(path_)) {
    load();
}

void WineRegStore::load() {
    ++generation_;
    index_ = winereg::WineRegIndex();
    parsed_.reset();
    surroundings_.reset();
    rootParts_.clear();
    readable_ = false;
    std::string why;
    // Looked at in place; a file cut short while it is read is read again, and after a few tries
    // copied, which nothing can cut.
    std::optional<winereg::WineRegIndex> read;
    for (int attempt = 0; attempt < 3 && (!read || read->cut()); ++attempt) {
        stamp_ = fileStampOf(path_);
        std::optional<GuardedMapping> file = mapRegularFile(path_, nullptr, &why, kMaxFileSize);
        if (!file) {
            readError_ = path_ + " cannot be read: " + why;
            return;
        }
        read.emplace(std::move(*file));
    }
    if (read->cut()) {
        stamp_ = fileStampOf(path_);
        std::optional<std::string> text = readRegularFile(path_, nullptr, &why, kMaxFileSize);
        if (!text) {
            readError_ = path_ + " cannot be read: " + why;
            return;
        }
        read.emplace(std::move(*text));
    }
    winereg::WineRegIndex& index = *read;
    if (!index.isRegistry()) {
        readError_ = path_ + " is not a Wine registry file: " + index.error();
        return;
    }
    readable_ = true;
    readError_.clear();
    index_ = std::move(index);
    if (index_.relativeTo()) {
        const std::u16string root = winereg::unescapeWine(*index_.relativeTo());
        for (std::u16string_view part : keyPathParts<char16_t>(root)) rootParts_.emplace_back(part);
    }
}

bool WineRegStore::cutMeanwhile() {
    if (!index_.cut()) return false;
    load();
    return true;
}

void WineRegStore::refresh() {
    if (!(fileStampOf(path_) == stamp_)) load();
}

bool WineRegStore::readable() const {
    return readable_;
}

bool WineRegStore::writable() const {
    return writeRefusal(true).empty();
}

const winereg::ParseResult& WineRegStore::parsedFile() const {
    if (!parsed_) {  // reset by every load
        parsed_ = winereg::parseWineRegistry(index_.text());
        idsGiven_ = 1;  // the root is 0 in both
        treeAgrees_ = parsed_->isRegistry;
    }
    return *parsed_;
}

winereg::Tree* WineRegStore::fullTree() {
    parsedFile();
    // The index and the parser each number keys in the order they make them, and handles carry
    // the index's ids: the tree's keys take those of the same paths, so that a write through a
    // handle changes its key. The two take the lines alike; should a key of the index still be
    // missing from the tree, a write could change the wrong key, so writes are refused.
    if (treeAgrees_ && index_.keyCount() > idsGiven_) treeAgrees_ = giveIndexIds();
    return treeAgrees_ ? &parsed_->tree : nullptr;
}

bool WineRegStore::giveIndexIds() {
    winereg::Tree& tree = parsed_->tree;
    const size_t count = index_.keyCount();
    if (count > tree.keyCount()) return false;
    std::vector<KeyId> order(tree.keyCount(), kNoKey);  // the tree's id now of each new id
    std::vector<bool> taken(tree.keyCount());
    for (KeyId id = 0; id < idsGiven_; ++id) {
        order[id] = id;
        taken[id] = true;
    }
    // A key is made after its parent, in the index as in the tree.
    for (KeyId id = static_cast<KeyId>(idsGiven_); id < count; ++id) {
        const KeyId found = tree.findSubkey(order[index_.parent(id)], index_.nameOf(id));
        if (found == kNoKey || taken[found]) return false;
        order[id] = found;
        taken[found] = true;
    }
    KeyId next = static_cast<KeyId>(count);
    for (KeyId id = 0; id < tree.keyCount(); ++id)
        if (!taken[id]) order[next++] = id;
    tree.renumber(order);
    idsGiven_ = count;
    return true;
}

std::string WineRegStore::writeRefusal(bool everyLine) const {
    if (!readable_) return readError_;
    // The index has read the lines of the keys asked for; before a write every line is read.
    if (everyLine) parsedFile();
    const std::vector<winereg::Problem>& problems = parsed_ ? parsed_->problems : index_.problems();
    if (!problems.empty()) {
        const winereg::Problem& p = problems.front();
        std::string why = path_ + ": line " + std::to_string(p.line) + " " + p.what;
        if (problems.size() > 1) why += " (and " + std::to_string(problems.size() - 1) + " more lines)";
        return why + "; changes are refused, since saving would drop what could not be read";
    }
    // A write (everyLine) looks at the file's surroundings again; what the store says of itself
    // in between is what was seen last, so that telling it costs no file-system calls.
    if (everyLine || !surroundings_) surroundings_ = surroundingsRefusal();
    return *surroundings_;
}

std::string WineRegStore::surroundingsRefusal() const {
    if (!mayReplaceFile(path_)) return path_ + " is read-only";
    if (wineserverRunning(folder_))
        return path_ +
               " belongs to a Wine prefix whose wineserver is running: close the Wine programs of this "
               "prefix first (or stop it with wineserver -k); until then changes are refused, since "
               "wineserver would overwrite them when it exits";
    return "";
}

std::string WineRegStore::problem() const {
    return writeRefusal(false);
}

bool WineRegStore::validHandle(KeyHandle key) const {
    return readable_ && (key >> 32) == generation_ && idOf(key) < index_.keyCount();
}

KeyId WineRegStore::followLink(KeyId link, int& hops) {
    if (++hops > kMaxLinkHops || rootParts_.empty()) return kNoKey;
    const winereg::Value* target = index_.findValue(link, u"SymbolicLinkValue");
    if (!target || target->type != REG_LINK) return kNoKey;
    std::u16string units = winereg::unitsOfBytes(target->data);
    while (!units.empty() && units.back() == 0) units.pop_back();
    // The target is a full path ("\Registry\Machine\Software\Classes\Wow6432Node"); only targets
    // inside this file can be followed.
    const std::vector<std::u16string_view> parts = keyPathParts<char16_t>(units);
    if (parts.size() < rootParts_.size()) return kNoKey;
    for (size_t i = 0; i < rootParts_.size(); ++i)
        if (winereg::compareNames(parts[i], rootParts_[i]) != 0) return kNoKey;
    return walk(kRootKey, parts, rootParts_.size(), hops);
}

KeyId WineRegStore::walk(KeyId start, const std::vector<std::u16string_view>& parts, size_t from, int& hops) {
    KeyId id = start;
    for (size_t i = from; i < parts.size() && id != kNoKey; ++i) {
        id = index_.findSubkey(id, parts[i]);
        if (id != kNoKey && index_.isLink(id)) id = followLink(id, hops);
    }
    return id;
}

std::optional<RegistryStore::KeyHandle> WineRegStore::openKey(std::string_view path) {
    if (!readable_) return std::nullopt;
    int hops = 0;
    const std::u16string units = winereg::utf8ToUtf16(path);
    const KeyId id = walk(kRootKey, keyPathParts<char16_t>(units), 0, hops);
    if (cutMeanwhile() || id == kNoKey) return std::nullopt;
    return handleOf(id);
}

bool WineRegStore::openSubkey(KeyHandle key, std::string_view relPath, std::optional<KeyHandle>& found) {
    if (!validHandle(key)) return false;
    int hops = 0;
    const std::u16string units = winereg::utf8ToUtf16(relPath);
    const KeyId id = walk(idOf(key), keyPathParts<char16_t>(units), 0, hops);
    if (cutMeanwhile()) return false;  // read again: from the root then
    found = id == kNoKey ? std::nullopt : std::optional<KeyHandle>(handleOf(id));
    return true;
}

std::vector<std::string> WineRegStore::subkeyNames(KeyHandle key) {
    std::vector<KeyHandle> handles;
    return listSubkeys(key, SIZE_MAX, handles);
}

std::vector<std::string> WineRegStore::firstSubkeyNames(KeyHandle key, size_t limit) {
    std::vector<KeyHandle> handles;
    return listSubkeys(key, limit, handles);
}

std::vector<std::string> WineRegStore::listSubkeys(KeyHandle key, size_t limit,
                                                   std::vector<KeyHandle>& handles) {
    std::vector<std::string> names;
    handles.clear();
    if (!validHandle(key)) return names;
    const std::vector<KeyId>& subs = index_.subkeys(idOf(key));
    const size_t count = std::min(limit, subs.size());
    names.reserve(count);
    handles.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        names.push_back(winereg::utf16ToUtf8(index_.name(subs[i])));
        handles.push_back(handleOf(subs[i]));
    }
    return names;
}

bool WineRegStore::listedSubkey(KeyHandle key, KeyHandle listed, std::string_view name, KeyHandle& found) {
    if (!validHandle(key) || !validHandle(listed) || index_.parent(idOf(listed)) != idOf(key)) return false;
    KeyId id = idOf(listed);
    if (winereg::compareNames(index_.name(id), winereg::utf8ToUtf16(name)) != 0) return false;
    // As openSubkey finds it: a link leads to its target.
    if (index_.isLink(id)) {
        int hops = 0;
        id = followLink(id, hops);
    }
    if (cutMeanwhile() || id == kNoKey) return false;
    found = handleOf(id);
    return true;
}

RegValue WineRegStore::toRegValue(const winereg::Value& v) const {
    RegValue r;
    r.name = winereg::utf16ToUtf8(v.name);
    r.type = v.type;
    r.data = isStringType(v.type) ? winereg::utf16ToUtf8(winereg::unitsOfBytes(v.data)) : v.data;
    return r;
}

std::vector<RegValue> WineRegStore::values(KeyHandle key) {
    std::vector<RegValue> out;
    if (!validHandle(key)) return out;
    const std::vector<winereg::Value>& vals = index_.values(idOf(key));
    if (cutMeanwhile()) return out;
    out.reserve(vals.size());
    for (const winereg::Value& v : vals) out.push_back(toRegValue(v));
    return out;
}

std::optional<RegValue> WineRegStore::value(KeyHandle key, std::string_view name) {
    if (!validHandle(key)) return std::nullopt;
    const winereg::Value* v = index_.findValue(idOf(key), winereg::utf8ToUtf16(name));
    if (cutMeanwhile() || !v) return std::nullopt;
    return toRegValue(*v);
}

int WineRegStore::save(winereg::Tree& tree) {
    std::vector<winereg::Section> sections;
    std::string text = winereg::writeWineRegistry(tree, &sections);
    // Someone else (wineserver, another program) replaced the file since it was read: writing
    // now would throw their change away.
    if (!(fileStampOf(path_) == stamp_)) {
        load();
        return kErrorLockViolation;
    }
    if (!replaceFile(path_, text)) {
        load();
        return kErrorAccessDenied;
    }
    stamp_ = fileStampOf(path_);
    // The tree's ids stay, so handles given out before the write still name their keys. The tree
    // is kept for the next write: parsed again from the text written, its keys would be numbered
    // in the order of the text, not in the order they were made.
    index_ = winereg::WineRegIndex(tree, std::move(text), sections);
    idsGiven_ = index_.keyCount();
    return kErrorSuccess;
}

int WineRegStore::setValue(KeyHandle key, const RegValue& value) {
    if (!validHandle(key)) return kErrorInvalidParameter;
    if (!writeRefusal(true).empty()) return kErrorAccessDenied;
    winereg::Value v;
    v.name = winereg::utf8ToUtf16(value.name);
    if (v.name.size() > kMaxValueName) return kErrorInvalidParameter;
    v.type = value.type;
    v.data = isStringType(value.type) ? winereg::bytesOfUnits(winereg::utf8ToUtf16(value.data)) : value.data;
    const KeyId id = idOf(key);
    winereg::Tree* tree = fullTree();
    if (!tree) return kErrorAccessDenied;
    tree->setValue(id, std::move(v));
    winereg::touchKey(tree->key(id), nowTicks());
    return save(*tree);
}

int WineRegStore::deleteValue(KeyHandle key, std::string_view name) {
    if (!validHandle(key)) return kErrorInvalidParameter;
    const KeyId id = idOf(key);
    const std::u16string wname = winereg::utf8ToUtf16(name);
    const bool found = index_.findValue(id, wname);
    if (cutMeanwhile()) return kErrorLockViolation;
    if (!found) return kErrorFileNotFound;
    if (!writeRefusal(true).empty()) return kErrorAccessDenied;
    winereg::Tree* tree = fullTree();
    if (!tree) return kErrorAccessDenied;
    tree->deleteValue(id, wname);
    winereg::touchKey(tree->key(id), nowTicks());
    return save(*tree);
}

int WineRegStore::createKey(std::string_view path, KeyHandle& created) {
    if (!readable_) return kErrorAccessDenied;
    const std::u16string units = winereg::utf8ToUtf16(path);
    const std::vector<std::u16string_view> parts = keyPathParts<char16_t>(units);
    KeyId id = kRootKey;
    size_t i = 0;
    int hops = 0;
    for (; i < parts.size(); ++i) {
        const KeyId sub = index_.findSubkey(id, parts[i]);
        if (sub != kNoKey) id = index_.isLink(sub) ? followLink(sub, hops) : sub;
        if (cutMeanwhile()) return kErrorLockViolation;  // what was read may be wrong
        if (sub == kNoKey) break;
        if (id == kNoKey) return kErrorFileNotFound;  // a link whose target is not in this file
    }
    if (i == parts.size()) {
        created = handleOf(id);
        return kErrorSuccess;
    }
    for (size_t j = i; j < parts.size(); ++j)
        if (parts[j].size() > kMaxKeyName) return kErrorInvalidParameter;
    if (!writeRefusal(true).empty()) return kErrorAccessDenied;
    winereg::Tree* found = fullTree();
    if (!found) return kErrorAccessDenied;
    winereg::Tree& tree = *found;
    const uint64_t now = nowTicks();
    winereg::touchKey(tree.key(id), now);  // a new subkey changes its parent, as in Wine
    for (; i < parts.size(); ++i) {
        id = tree.addSubkey(id, parts[i], 0, 0, false);
        winereg::touchKey(tree.key(id), now);
    }
    const int rc = save(tree);
    if (rc == kErrorSuccess) created = handleOf(id);
    return rc;
}

}  // namespace qorda
