#include "editor/value_pickers.h"

#include <algorithm>

#include "editor/recent_files.h"
#include "platform/registry/computer.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"
#include "platform/text/utf16.h"

namespace qorda {

namespace {

// The text after the first "\"; the whole text when it has none.
std::string_view afterFirstBackslash(std::string_view s) {
    const size_t p = s.find('\\');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

struct Values {
    std::vector<std::string> names, data;
    int count = 0;
};

// The values of a key of the local computer, at most limit of them.
Values localValues(Computers& computers, const std::string& keyPath, int limit) {
    Values v;
    v.names.resize(size_t(limit) + 1);
    v.data.resize(size_t(limit) + 1);
    std::string path = keyPath;
    const uint32_t root = ResolveRoot(path);
    v.count = EnumRegValues(computers, "", root, path, v.names, v.data);
    return v;
}

Values userValues(Computers& computers, std::string_view keyPath, int limit) {
    Values v;
    v.names.resize(size_t(limit) + 1);
    v.data.resize(size_t(limit) + 1);
    v.count = EnumRegValues(computers, "", HKEY_CURRENT_USER, std::string(keyPath), v.names, v.data);
    return v;
}

}  // namespace

const std::vector<std::string>& recentFileKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const char* tail : {"\\LastVisitedMRU", "\\OpenSaveMRU", "\\OpenSaveMRU\\*",
                                 "\\OpenSaveMRU\\exe", "\\OpenSaveMRU\\msi", "\\OpenSaveMRU\\dll",
                                 "\\OpenSaveMRU\\doc", "\\OpenSaveMRU\\zip", "\\OpenSaveMRU\\qrd"})
            k.push_back(std::string(kComDlgKey) + tail);
        return k;
    }();
    return keys;
}

std::vector<std::string> regeditFavorites(Computers& computers) {
    const Values v = userValues(computers, kFavoritesKey, kMaxFavorites);
    std::vector<std::string> out;
    for (int i = 1; i <= v.count; ++i) {
        std::string_view data = v.data[size_t(i)];
        data = data.substr(0, data.find('\0'));
        const std::string_view rest = afterFirstBackslash(data);  // past the computer node
        if (rest.starts_with("HKEY_LOCAL"))
            out.emplace_back(afterFirstBackslash(rest));
        else if (rest.starts_with("HKEY_CLASS"))
            out.push_back("Software\\Classes\\" + std::string(afterFirstBackslash(rest)));
    }
    return out;
}

std::string CvtMbAsc(std::string_view bytesAsText) {
    // The text holds one character per byte; its bytes are UTF-16LE.
    const std::string bytes = textToBytes(bytesAsText);
    const std::string joined = utf16leToUtf8(std::string_view(bytes).substr(0, bytes.size() / 2 * 2));
    const std::string zero(1, '\0');
    return GetToken(joined, zero, 1) + "\\" + GetToken(joined, zero, 0);
}

size_t ReadMruFolders(Computers& computers, const std::string& keyPath, std::vector<std::string>& folders) {
    const Values v = userValues(computers, keyPath, kMaxMruValues);
    for (int i = 1; i <= v.count && folders.size() < kMaxRecentFolders; ++i) {
        if (v.names[size_t(i)].starts_with("MRU")) continue;  // the list that records the order
        std::string text = v.data[size_t(i)];
        if (text.size() > 3 && text[1] == '\0') text = CvtMbAsc(text);
        if (!text.empty()) folders.push_back(PathOf(text));
    }
    return folders.size();
}

std::vector<std::string> recentFolders(Computers& computers) {
    std::vector<std::string> all;
    for (const std::string& key : recentFileKeys()) ReadMruFolders(computers, key, all);
    // Then those of the program's own file dialogs, which it keeps in its own settings.
    for (const std::string& key : recentFileKeys()) readOwnMruFolders(key, all);
    std::stable_sort(all.begin(), all.end(),
                     [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    std::vector<std::string> out;
    std::string last;  // starts empty, so empty folders are never offered
    for (const std::string& f : all)
        if (!equalsNoCase(f, last)) out.push_back(last = f);
    return out;
}

void EnumAdd(Computers& computers, const std::string& bas, const std::string& ind,
             std::vector<std::string>& gathered) {
    if (!ind.empty()) {
        const Values v = localValues(computers, bas, kMaxValuesPerKey);
        for (int i = 1; i <= v.count && gathered.size() < kMaxGatheredValues; ++i)
            gathered.push_back(ind + v.names[size_t(i)]);
    }
    std::vector<std::string> subkeys(size_t(kMaxSubkeysPerKey) + 1);
    std::string path = bas;
    const uint32_t root = ResolveRoot(path);
    const int count = EnumRegKeys(computers, "", root, path, subkeys);
    for (int i = 1; i <= count && gathered.size() < kMaxGatheredValues; ++i)
        EnumAdd(computers, bas + "\\" + subkeys[size_t(i)], ind + subkeys[size_t(i)] + "\\", gathered);
}

std::vector<std::string> GatherValueNames(Computers& computers, const std::string& baseKey) {
    std::vector<std::string> gathered;
    EnumAdd(computers, baseKey, "", gathered);
    struct Distinct {
        std::string name;
        int repeats = 0;
    };
    std::vector<Distinct> distinct;
    for (const std::string& entry : gathered) {
        const std::string name(afterFirstBackslash(entry));  // relative to a row key
        auto it = std::find_if(distinct.begin(), distinct.end(),
                               [&](const Distinct& d) { return startsWithNoCase(d.name, name); });
        if (it != distinct.end())
            ++it->repeats;
        else
            distinct.push_back({name, 0});
    }
    std::vector<std::string> out;
    for (const Distinct& d : distinct)
        if (d.repeats > 2) out.push_back(d.name);
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; });
    return out;
}

const std::vector<std::string>& filePropertyNames() {
    static const std::vector<std::string> names = {
        "<keyfile>",    "<relpath>", "<relfile>",  "<keypath>", "Filesize",    "Filetime",
        "Title",        "Subject",   "Author",     "Keywords",  "ProductName", "ProductCode",
        "Manufacturer", "Comments",  "LastAuthor", "Revision",  "Pages"};
    return names;
}

}  // namespace qorda
