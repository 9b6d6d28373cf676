#include "platform/registry/registry_ops.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "platform/registry/computers.h"
#include "platform/registry/key_path.h"
#include "platform/registry/read_batch.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

struct RootPrefix {
    std::string_view prefix;
    uint32_t root;
};

// The order matters: each test runs on the path as the earlier ones left it.
constexpr std::array<RootPrefix, 8> kRootPrefixes{{
    {"HKLM\\", HKEY_LOCAL_MACHINE},
    {"HKCR\\", HKEY_CLASSES_ROOT},
    {"HKCU\\", HKEY_CURRENT_USER},
    {"HKUS\\", HKEY_USERS},
    {"HKEY_USERS\\", HKEY_USERS},
    {"HKEY_CLASSES_ROOT\\", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE},
}};

struct Address {
    std::string keyPath;
    std::string_view valueName;  // a part of the value's text
    bool namesKey = true;
};

// The key path into keyPathOut (its buffer reused: a row reads its subkeys' values through here)
// and the value's name; false when the text names no key.
bool resolveAddress(std::string_view keyPath, std::string_view text, std::string& keyPathOut,
                    std::string_view& valueName) {
    valueName = {};
    if (!text.empty() && text[0] == '\\') {
        const size_t next = text.find('\\', 1);
        if (next == std::string_view::npos) {
            keyPathOut.clear();
            return false;
        }
        keyPath = text.substr(1, next - 1);
        text.remove_prefix(next + 1);
    }
    keyPathOut.reserve(keyPath.size() + text.size() + 1);
    keyPathOut = keyPath;
    // Without quotes a part is the text up to the next "\\", blanks trimmed, as GetToken takes
    // it.
    const bool quotes = text.find('"') != std::string_view::npos;
    for (size_t pos; (pos = text.find('\\')) != std::string_view::npos;) {
        keyPathOut += '\\';
        if (quotes)
            keyPathOut += GetToken(text, "\\", 0);
        else
            keyPathOut += trimBlanks(text.substr(0, pos));
        text.remove_prefix(pos + 1);
    }
    if (text != "@") valueName = text;
    return true;
}

Address resolveAddress(std::string_view keyPath, std::string_view text) {
    Address a;
    a.namesKey = resolveAddress(keyPath, text, a.keyPath, a.valueName);
    return a;
}

// The computer and root a call works on; no computer when it cannot be reached.
struct Connection {
    std::shared_ptr<Computer> computer;
    uint32_t root = 0;
    std::string keyPath;
};

Connection connect(Computers& computers, const std::string& machine, uint32_t root, std::string keyPath) {
    Connection c;
    if (root == 0) root = ResolveRoot(keyPath);
    c.root = root;
    c.keyPath = std::move(keyPath);
    auto computer = computers.named(machine);
    if (computer && computer->reachable()) c.computer = std::move(computer);
    return c;
}

bool fitsDataBuffer(const RegValue& v) {
    return v.data.size() <= kRegDataLimit;
}
// A value read for a cell as its text: the marker when there is none or it is over the limit.
std::string textOf(std::optional<RegValue>&& v) {
    if (!v || !fitsDataBuffer(*v)) return std::string(kUnreadableValue);
    return regValueText(std::move(*v));
}

bool fitsNameBuffer(std::string_view name) {
    return name.size() < kRegNameLimit || utf8Length(name) < kRegNameLimit;  // no more characters than bytes
}

// A path at least as long as the longest root prefix has the same root prefixes cut off whatever
// is appended to it.
constexpr size_t kLongestRootPrefix = [] {
    size_t longest = 0;
    for (const auto& p : kRootPrefixes) longest = std::max(longest, p.prefix.size());
    return longest;
}();

// The root that ResolveRoot gives a path holding a "\\", and the length of the prefixes it cuts.
uint32_t rootPrefix(std::string_view path, size_t& cut) {
    cut = 0;
    uint32_t root = HKEY_LOCAL_MACHINE;
    // Every prefix starts with "H": a path that does not is left as it is, without eight tests.
    if (path.empty() || (path[0] != 'H' && path[0] != 'h')) return root;
    for (const auto& p : kRootPrefixes) {
        if (startsWithNoCase(path.substr(cut), p.prefix)) {
            cut += p.prefix.size();
            root = p.root;
        }
    }
    return root;
}

// The subkey names of key into names[1..], as EnumRegKeys hands them out.
// With listed, what opens each name again too (see RegistryKey::listSubkeys).
int32_t copySubkeyNames(RegistryKey& key, std::vector<std::string>& names, size_t bound,
                        std::vector<uint64_t>* listed = nullptr) {
    size_t count = 0;
    std::vector<std::string> list = listed ? key.listSubkeys(bound, *listed) : key.firstSubkeyNames(bound);
    if (listed && listed->size() != list.size()) listed->clear();
    names.reserve(std::min(list.size(), bound) + 1);
    for (auto& name : list) {
        if (count >= bound || !fitsNameBuffer(name)) break;
        if (names.size() <= ++count) names.resize(count + 1);
        names[count] = std::move(name);
    }
    return static_cast<int32_t>(count);
}

// Whether the components of path are those of base followed by those of name.
bool isChildPath(std::string_view path, std::string_view base, std::string_view name) {
    auto next = [](std::string_view& rest, std::string_view& part) {
        while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
        if (rest.empty()) return false;
        const size_t end = std::min(rest.find('\\'), rest.size());
        part = rest.substr(0, end);
        rest.remove_prefix(end);
        return true;
    };
    // As the rows of a listing name their keys: the base, one "\\" and the name.
    if (path.size() == base.size() + 1 + name.size() && path[base.size()] == '\\' && path.starts_with(base) &&
        path.ends_with(name))
        return true;
    std::string_view part, want;
    for (std::string_view* expected : {&base, &name})
        while (next(*expected, want))
            if (!next(path, part) || part != want) return false;
    return !next(path, part);
}

uint32_t dwordOf(std::string_view data) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        n |= uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
    return n;
}

}  // namespace

uint32_t ResolveRoot(std::string& keyPath) {
    if (keyPath.find('\\') == std::string::npos) keyPath += '\\';
    size_t cut = 0;
    const uint32_t root = rootPrefix(keyPath, cut);
    keyPath.erase(0, cut);
    return root;
}

bool sameKeyPath(std::string a, std::string b) {
    if (ResolveRoot(a) != ResolveRoot(b)) return false;
    const auto partsA = keyPathParts(std::string_view(a));
    const auto partsB = keyPathParts(std::string_view(b));
    return std::equal(partsA.begin(), partsA.end(), partsB.begin(), partsB.end(),
                      [](std::string_view x, std::string_view y) { return equalsNoCase(x, y); });
}

std::string textToBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Decode one sequence; a byte that starts none stands for itself.
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        bool valid = len != 0 && i + len <= text.size();
        uint32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; valid && k < len; ++k) {
            const auto cb = static_cast<unsigned char>(text[i + k]);
            valid = (cb & 0xC0) == 0x80;
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (!valid) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

std::string regValueText(RegValue&& v) {
    if (isStringType(v.type)) {
        if (!v.data.empty() && v.data.back() == '\0') v.data.pop_back();
        return std::move(v.data);
    }
    return regValueText(static_cast<const RegValue&>(v));
}

std::string regValueText(const RegValue& v) {
    if (v.type == REG_DWORD) return std::to_string(dwordOf(v.data));
    if (isStringType(v.type)) {
        // Only a terminator is dropped: a string stored without one keeps all of its text.
        if (!v.data.empty() && v.data.back() == '\0') return v.data.substr(0, v.data.size() - 1);
        return v.data;
    }
    if (v.data.empty()) return {};
    return latin1ToUtf8(std::string_view(v.data).substr(0, v.data.size() - 1));
}

std::string GetRegValue(Computers& computers, const std::string& machine, uint32_t root,
                        const std::string& keyPath, const std::string& valueText) {
    Address a = resolveAddress(keyPath, valueText);
    Connection c = connect(computers, machine, root, a.keyPath);
    if (!c.computer) return {};
    if (!a.namesKey) return std::string(kMissingKey);
    auto key = c.computer->openKey(c.root, c.keyPath);
    if (!key) return std::string(kMissingKey);
    auto v = key->value(a.valueName);
    if (!v || !fitsDataBuffer(*v)) return std::string(kUnreadableValue);
    return regValueText(*v);
}

ListedKey::ListedKey(Computers& computers, std::string machine, std::string keyPath)
    : computers_(computers), machine_(std::move(machine)), keyPath_(std::move(keyPath)) {}

ListedKey::~ListedKey() = default;

void ListedKey::open() {
    const uint64_t batch = ReadBatch::current();
    if (opened_ && batch != 0 && batch == batch_) return;
    opened_ = true;
    batch_ = batch;
    key_.reset();  // before the computer it may need
    Connection c = connect(computers_, machine_, 0, keyPath_);
    root_ = c.root;
    path_ = std::move(c.keyPath);
    computer_ = std::move(c.computer);
    if (computer_) key_ = computer_->openKey(root_, path_);
}

int32_t ListedKey::subkeys(std::vector<std::string>& names, size_t bound) {
    open();
    listedKeys_.clear();
    return computer_ && key_ ? copySubkeyNames(*key_, names, bound, &listedKeys_) : 0;
}

bool ListedKey::openChild(uint32_t root, std::string_view path, std::string_view name, size_t position,
                          std::shared_ptr<Computer>& computer, std::unique_ptr<RegistryKey>& key) {
    // Where the keys cannot open their subkeys (a Wine file, another host), the rows are opened
    // from the root without opening this key again at every batch.
    if (!opensChildren_) return false;
    open();
    if (!computer_ || !key_ || root != root_ || !isChildPath(path, path_, name)) return false;
    if (position > 0 && position <= listedKeys_.size() &&
        key_->openListed(listedKeys_[position - 1], name, key)) {
        computer = computer_;
        return true;
    }
    if (!key_->openSubkey(name, key)) {
        opensChildren_ = false;
        return false;
    }
    computer = computer_;
    return true;
}

RowKey::RowKey(Computers& computers, std::string machine, std::string keyPath)
    : computers_(computers), machine_(std::move(machine)), keyPath_(std::move(keyPath)) {}

RowKey::RowKey(ListedKey& listed, std::string_view name, size_t position)
    : computers_(listed.computers_), machine_(listed.machine_), listed_(&listed), position_(position) {
    keyPath_.reserve(listed.keyPath_.size() + 1 + name.size());
    keyPath_ = listed.keyPath_;
    keyPath_ += '\\';
    nameAt_ = keyPath_.size();
    keyPath_ += name;
}

RowKey::~RowKey() = default;

void RowKey::open() {
    opened_ = true;
    if (listed_) {
        // The path holds a "\\": its root prefixes are cut off in place, as ResolveRoot cuts them.
        size_t cut = 0;
        const uint32_t root = rootPrefix(keyPath_, cut);
        pathAt_ = cut;
        const std::string_view path = std::string_view(keyPath_).substr(cut);
        if (listed_->openChild(root, path, std::string_view(keyPath_).substr(nameAt_), position_, computer_,
                               key_)) {
            reachable_ = true;
            root_ = root;
            return;
        }
    }
    listed_ = nullptr;  // the path below comes from the connection, not from keyPath_
    Connection c = connect(computers_, machine_, 0, keyPath_);
    reachable_ = c.computer != nullptr;
    root_ = c.root;
    path_ = std::move(c.keyPath);
    if (reachable_) key_ = c.computer->openKey(c.root, path_);
    computer_ = std::move(c.computer);  // the key may need its computer alive
}

std::string_view RowKey::path() const {
    return listed_ ? std::string_view(keyPath_).substr(pathAt_) : std::string_view(path_);
}

std::string RowKey::value(const std::string& valueText) {
    RegistryKey* key = nullptr;
    std::string_view name;
    if (valueText.find('\\') == std::string::npos) {
        if (!opened_) open();
        if (!reachable_) return {};
        key = key_.get();
        if (valueText != "@") name = valueText;
    } else {
        // A subkey of the row's key, when the value's text names one below it after its root is
        // taken off as GetRegValue takes it; anything else by its whole path.
        if (valueText[0] == '\\') return GetRegValue(computers_, machine_, 0, keyPath_, valueText);
        if (!opened_) open();
        if (!reachable_) return {};
        const std::string_view path = this->path();
        std::string_view rel, valueName;
        const size_t cut = valueText.find('\\');
        if (listed_ && path.size() >= kLongestRootPrefix &&
            valueText.find('\\', cut + 1) == std::string::npos && valueText.find('"') == std::string::npos)
            rel = trimBlanks(std::string_view(valueText).substr(0, cut));
        if (!rel.empty()) {
            // "Sub\\Name" below a row whose path is longer than any root prefix: the whole path would
            // keep the row's root and path, so the subkey is Sub, as GetRegValue finds it.
            if (valueText.compare(cut + 1, std::string::npos, "@") != 0)
                valueName = std::string_view(valueText).substr(cut + 1);
        } else {
            // The rows of a listing are read one after another: they share its buffer.
            std::string& full = listed_ ? listed_->address_ : address_;
            resolveAddress(keyPath_, valueText, full, valueName);
            const uint32_t root = ResolveRoot(full);
            const bool below =
                root == root_ &&
                (path.empty() ? !full.empty()
                              : full.size() > path.size() + 1 && std::string_view(full).starts_with(path) &&
                                    full[path.size()] == '\\');
            if (!below) return GetRegValue(computers_, machine_, 0, keyPath_, valueText);
            rel = std::string_view(full).substr(path.empty() ? 0 : path.size() + 1);
        }
        if (!key_) return std::string(kMissingKey);  // nothing below a key that is not there
        auto it =
            std::find_if(subkeys_.begin(), subkeys_.end(), [&](const Subkey& s) { return s.path == rel; });
        if (it == subkeys_.end()) {
            Subkey sub{std::string(rel), std::nullopt, nullptr};
            if (!key_->findSubkey(rel, sub.found) && !key_->openSubkey(rel, sub.key))
                return GetRegValue(computers_, machine_, 0, keyPath_, valueText);
            // A row reads a few subkeys (a class: its server, type library, control mark): room
            // for them at once, not at every doubling.
            if (subkeys_.empty()) subkeys_.reserve(4);
            subkeys_.push_back(std::move(sub));
            it = subkeys_.end() - 1;
        }
        if (it->found) return textOf(key_->subkeyValue(*it->found, valueName));
        key = it->key.get();
        name = valueName;
    }
    if (!key) return std::string(kMissingKey);
    return textOf(key->value(name));
}

int32_t PutRegValue(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, const std::string& valueText, const std::string& expected,
                    const std::string& newText) {
    Address a = resolveAddress(keyPath, valueText);
    Connection c = connect(computers, machine, root, a.keyPath);
    if (!c.computer) return kErrorPathNotFound;
    if (!a.namesKey) return kErrorFileNotFound;
    auto key = c.computer->openKey(c.root, c.keyPath);
    if (!key) return kErrorFileNotFound;
    if (!key->writable()) return kErrorAccessDenied;

    auto current = key->value(a.valueName);
    if (current && !fitsDataBuffer(*current)) return kErrorMoreData;
    const uint32_t type = current ? current->type : REG_SZ;
    const std::string name = current ? current->name : std::string(a.valueName);
    const std::string currentText = current ? regValueText(*current) : std::string();

    int32_t status;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (currentText != expected) return kErrorLockViolation;
        std::string data = newText;
        data += '\0';
        status = key->setValue({name, type, std::move(data)});
    } else if (type == REG_DWORD) {
        if (currentText != expected) return kErrorLockViolation;
        const int64_t n = RoundHalfEven(Val(newText));
        if (n < std::numeric_limits<int32_t>::min() || n > int64_t(std::numeric_limits<uint32_t>::max()))
            return kErrorInvalidParameter;
        const auto bits = static_cast<uint32_t>(n);
        std::string data(4, '\0');
        for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
        status = key->setValue({name, REG_DWORD, std::move(data)});
    } else {
        return kErrorSuccess;
    }
    if (newText.empty() && status == kErrorSuccess) {
        // Open again: the write may have reloaded the store behind the key.
        if (auto again = c.computer->openKey(c.root, c.keyPath)) again->deleteValue(name);
    }
    return status;
}

void SetRegValue(Computers& computers, uint32_t root, const std::string& keyPath,
                 const std::string& valueName, const std::string& data, uint32_t type) {
    std::string path = keyPath;
    if (root == 0) root = ResolveRoot(path);
    auto computer = computers.named("");
    if (!computer || !computer->reachable()) return;
    std::unique_ptr<RegistryKey> key;
    if (computer->createKey(root, path, key) != kErrorSuccess || !key) return;
    key->setValue({valueName, type, isStringType(type) ? data : textToBytes(data)});
}

int32_t EnumRegKeys(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, std::vector<std::string>& names) {
    return EnumRegKeys(computers, machine, root, keyPath, names, names.empty() ? 0 : names.size() - 1);
}

int32_t EnumRegKeys(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, std::vector<std::string>& names, size_t bound) {
    Connection c = connect(computers, machine, root, keyPath);
    if (!c.computer) return 0;
    auto key = c.computer->openKey(c.root, c.keyPath);
    if (!key) return 0;
    return copySubkeyNames(*key, names, bound);
}

int32_t EnumRegValues(Computers& computers, const std::string& machine, uint32_t root,
                      const std::string& keyPath, std::vector<std::string>& names,
                      std::vector<std::string>& data) {
    Connection c = connect(computers, machine, root, keyPath);
    if (!c.computer) return 0;
    auto key = c.computer->openKey(c.root, c.keyPath);
    if (!key) return 0;
    const size_t size = std::min(names.size(), data.size());
    const size_t bound = size == 0 ? 0 : size - 1;
    size_t count = 0;
    for (auto& v : key->values()) {
        if (count >= bound || !fitsNameBuffer(v.name) || !fitsDataBuffer(v)) break;
        ++count;
        names[count] = std::move(v.name);
        data[count] = isStringType(v.type) ? std::move(v.data) : latin1ToUtf8(v.data);
    }
    return static_cast<int32_t>(count);
}

}  // namespace qorda
