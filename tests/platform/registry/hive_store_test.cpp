#include "platform/registry/hive_store.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/registry/regf/hive_builder.h"
#include "platform/text/text_helpers.h"
#include "platform/text/utf16.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using KeyHandle = RegistryStore::KeyHandle;
using test::readFile;
using test::TempTree;
using test::writeFile;
const fs::path kHives = fs::path(QORDA_TESTDATA) / "hives";
const char* const kDhcp = "ControlSet001\\Services\\Dhcp";

// A writable copy of a test hive in dir, with the files beside it whose names start with its name
// (its transaction logs).
fs::path copyHive(const TempTree& dir, const std::string& relative) {
    const fs::path src = kHives / relative;
    const std::string base = src.filename().string();
    for (const auto& e : fs::directory_iterator(src.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.size() >= base.size() && strncasecmp(name.c_str(), base.c_str(), base.size()) == 0)
            dir.copy(e.path().string(), name);
    }
    return dir.path(base);
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// One value as hivexget prints it: a decoded string, or the raw bytes of its hex form.
struct PrintedValue {
    uint32_t type = 0;
    std::string text;
    std::string bytes;
    bool isText = false;
};

std::string unescape(std::string_view s, size_t& i) {  // s[i] is the opening quote
    std::string out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    ++i;
    return out;
}

// hivexget HIVE KEY: one line per value, in the .reg file notation.
std::vector<std::pair<std::string, PrintedValue>> hivexget(const fs::path& hive, const std::string& key) {
    std::vector<std::pair<std::string, PrintedValue>> out;
    std::istringstream lines(run("hivexget '" + hive.string() + "' '\\" + key + "'"));
    for (std::string line; std::getline(lines, line);) {
        size_t i = 0;
        std::string name = line[0] == '@' ? (i = 1, "") : unescape(line, i);
        std::string_view rest = std::string_view(line).substr(i + 1);  // after "="
        PrintedValue v;
        if (rest.starts_with("\"")) {
            size_t j = 0;
            v.type = REG_SZ, v.isText = true, v.text = unescape(rest, j);
        } else if (rest.starts_with("str(")) {
            size_t j = rest.find(':') + 1;
            v.type = std::stoul(std::string(rest.substr(4))), v.isText = true, v.text = unescape(rest, j);
        } else if (rest.starts_with("dword:")) {
            uint32_t d = std::stoul(std::string(rest.substr(6)), nullptr, 16);
            v.type = REG_DWORD;
            for (int k = 0; k < 4; ++k) v.bytes += static_cast<char>((d >> (8 * k)) & 0xFF);
        } else {
            v.type =
                rest.starts_with("hex(") ? std::stoul(std::string(rest.substr(4)), nullptr, 16) : REG_BINARY;
            std::istringstream hex(std::string(rest.substr(rest.find(':') + 1)));
            for (std::string b; std::getline(hex, b, ',');)
                if (!b.empty()) v.bytes += static_cast<char>(std::stoul(b, nullptr, 16));
        }
        out.emplace_back(name, v);
    }
    return out;
}

// What a value's data in the store must be, given how hivexget printed it.
void expectSameValue(const RegValue& ours, const PrintedValue& printed) {
    EXPECT_EQ(ours.type, printed.type) << ours.name;
    if (printed.isText) {
        std::string text = ours.data;
        while (!text.empty() && text.back() == '\0') text.pop_back();
        EXPECT_EQ(text, printed.text) << ours.name;
    } else if (isStringType(printed.type)) {
        std::string ascii;  // every string of these hives is ASCII: every second byte is zero
        for (size_t k = 0; k + 1 < printed.bytes.size(); k += 2) {
            ASSERT_EQ(printed.bytes[k + 1], '\0') << ours.name;
            ascii += printed.bytes[k];
        }
        EXPECT_EQ(ours.data, ascii) << ours.name;
    } else {
        EXPECT_EQ(ours.data, printed.bytes) << ours.name;
    }
}

// Every key and value below a key, as "path" -> "name=type:data" lines, for before/after checks.
void dump(HiveStore& store, const std::string& path, std::map<std::string, std::string>& out) {
    auto key = store.openKey(path);
    ASSERT_TRUE(key) << path;
    std::string& line = out[path];
    for (const auto& v : store.values(*key))
        line += v.name + "=" + std::to_string(v.type) + ":" + v.data + "\n";
    for (const auto& name : store.subkeyNames(*key)) dump(store, path + "\\" + name, out);
}

TEST(HiveStore, ReadsServiceValuesInEightBitForm) {
    HiveStore store((kHives / "regipy/SYSTEM").string());
    ASSERT_TRUE(store.readable()) << store.problem();
    EXPECT_TRUE(store.writable());
    auto key = store.openKey(kDhcp);
    ASSERT_TRUE(key);

    auto imagePath = store.value(*key, "imagepath");  // letter case ignored, stored case kept
    ASSERT_TRUE(imagePath);
    EXPECT_EQ(imagePath->name, "ImagePath");
    EXPECT_EQ(imagePath->type, REG_EXPAND_SZ);
    EXPECT_EQ(imagePath->data, "%SystemRoot%\\system32\\svchost.exe -k LocalServiceNetworkRestricted\0"s);

    auto start = store.value(*key, "Start");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->type, REG_DWORD);
    EXPECT_EQ(start->data, "\x02\0\0\0"s);
    EXPECT_EQ(store.value(*key, "Type")->data, "\x20\0\0\0"s);

    auto depends = store.value(*key, "DependOnService");
    ASSERT_TRUE(depends);
    EXPECT_EQ(depends->type, REG_MULTI_SZ);
    EXPECT_EQ(depends->data, "NSI\0Tdx\0Afd\0\0"s);

    auto failure = store.value(*key, "FailureActions");  // binary stays raw bytes
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->type, REG_BINARY);
    EXPECT_EQ(failure->data.size(), 44u);
    EXPECT_EQ(failure->data.substr(0, 4), "\x80\x51\x01\x00"s);

    EXPECT_FALSE(store.value(*key, "NoSuchValue"));
    EXPECT_FALSE(store.value(*key, "Image"));
}

TEST(HiveStore, ValuesMatchHivexgetInStoredOrder) {
    const fs::path hive = kHives / "regipy/SYSTEM";
    HiveStore store(hive.string());
    for (const char* path :
         {kDhcp, "ControlSet001\\Services\\Tcpip", "ControlSet001\\Control\\Session Manager"}) {
        auto key = store.openKey(path);
        ASSERT_TRUE(key) << path;
        const auto ours = store.values(*key);
        const auto printed = hivexget(hive, path);
        ASSERT_EQ(ours.size(), printed.size()) << path;
        ASSERT_FALSE(ours.empty());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, printed[i].first) << path;
            expectSameValue(ours[i], printed[i].second);
        }
    }
}

TEST(HiveStore, SubkeysEnumerateInStoredOrder) {
    const fs::path hive = kHives / "regipy/SYSTEM";
    HiveStore store(hive.string());
    auto services = store.openKey("ControlSet001\\Services");
    ASSERT_TRUE(services);
    const auto names = store.subkeyNames(*services);
    ASSERT_GT(names.size(), 400u);

    // Windows keeps a key's subkey list sorted by upper-cased name; hivexsh lists the same names
    // sorted its own way (lower-cased), which differs where "_" meets a letter.
    auto upper = [](std::string s) {
        for (auto& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(upper(names[i - 1]), upper(names[i])) << names[i];
    const auto at = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_EQ(at("FsDepends") + 1, at("Fs_Rec"));
    EXPECT_EQ(at("nvstor") + 1, at("nv_agp"));

    std::vector<std::string> listed;
    std::istringstream lines(
        run("printf 'cd \\\\ControlSet001\\\\Services\\nls\\n' | hivexsh '" + hive.string() + "'"));
    for (std::string line; std::getline(lines, line);) listed.push_back(line);
    auto sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(sorted, listed);
}

TEST(HiveStore, KeyPathsIgnoreCaseAndEmptyComponents) {
    HiveStore store((kHives / "regipy/SYSTEM").string());
    auto dhcp = store.openKey(kDhcp);
    ASSERT_TRUE(dhcp);
    const std::string longName(400, 'x');
    struct Case {
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"controlset001\\SERVICES\\dhcp", true},
        {"\\ControlSet001\\\\Services\\Dhcp\\", true},
        {"ControlSet001\\Services\\" + longName, false},
        {longName + "\\" + longName, false},
        {"ControlSet001\\Services\\Dhcp\\Nope", false},
        {"ControlSet001\\Services\\Dhc", false},
        {"\\\\\\", true},  // the root
    };
    for (const auto& c : cases) {
        auto key = store.openKey(c.path);
        EXPECT_EQ(key.has_value(), c.found) << c.path;
        if (c.found && c.path.find("hcp") != std::string::npos) {
            EXPECT_EQ(*key, *dhcp);
        }
    }
    // Siblings are found from the parent found before them: each one as a store that has opened
    // nothing finds it, whatever came before it.
    for (const char* path : {"ControlSet001\\Services\\Tcpip", "ControlSet001\\Services\\NoSuchService",
                             "ControlSet001\\Services\\DHCP", "CONTROLSET001\\services\\Tcpip\\Parameters",
                             "ControlSet001\\Services\\\\Tcpip", "ControlSet001\\Services\\Tcpip\\Parameters",
                             "ControlSet001\\NoSuchKey\\Dhcp", "ControlSet001\\Services\\Dhcp"}) {
        HiveStore fresh((kHives / "regipy/SYSTEM").string());
        EXPECT_EQ(store.openKey(path), fresh.openKey(path)) << path;
    }
    EXPECT_EQ(store.openKey(""), store.openKey("\\"));
    EXPECT_EQ(store.subkeyNames(*store.openKey("")).size(), 8u);
}

// A dirty hive with its logs shows the logs' data, says so with the number of entries applied, reads
// whole without damage, and is never written; its files stay as they were.
TEST(HiveStore, DirtyHivesAreRecoveredFromTheirLogsAndReadOnly) {
    struct Case {
        const char* hive;
        size_t entries;  // 0: a clean hive
        std::vector<std::string> logs;
    };
    const Case cases[] = {
        {"regipy/UsrClass.dat", 14, {"UsrClass.dat.LOG1", "UsrClass.dat.LOG2"}},
        {"regipy/transactions_NTUSER.DAT", 22, {"transactions_ntuser.dat.log1"}},  // log2 is older
        {"dfir-win10/NTUSER.DAT", 4, {"ntuser.dat.LOG1", "ntuser.dat.LOG2"}},
        {"dfir-win10/UsrClass.dat", 6, {"UsrClass.dat.LOG1", "UsrClass.dat.LOG2"}},
        {"dfir-win10/DEFAULT", 5, {"DEFAULT.LOG1", "DEFAULT.LOG2"}},
        {"dfir-win10/SAM", 0, {}},
        {"regipy/NTUSER.DAT", 0, {}},
    };
    for (const auto& c : cases) {
        TempTree dir;
        const fs::path hive = copyHive(dir, c.hive);
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir.root()))
            files[e.path().string()] = readFile(e.path());
        HiveStore store(hive.string());
        EXPECT_TRUE(store.readable()) << c.hive;
        EXPECT_EQ(store.dirty(), c.entries != 0) << c.hive;
        if (c.entries) {  // the logs wait for the first read
            EXPECT_NE(store.problem().find("applied when it is first read. It is read-only."),
                      std::string::npos)
                << store.problem();
        }
        EXPECT_EQ(store.recovered(), c.entries != 0) << c.hive;
        EXPECT_EQ(store.logEntriesApplied(), c.entries) << c.hive;
        EXPECT_EQ(store.writable(), c.entries == 0) << c.hive;
        if (!c.entries) {
            EXPECT_EQ(store.problem(), "") << c.hive;
            continue;
        }
        const std::string said = store.problem();
        EXPECT_NE(said.find("The hive file \"" + hive.string() + "\" was recovered from transaction logs \""),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("(" + std::to_string(c.entries) + " log entries applied). It is read-only."),
                  std::string::npos)
            << said;
        for (const auto& log : c.logs) EXPECT_NE(said.find(dir.path(log)), std::string::npos) << said;

        std::map<std::string, std::string> all;
        dump(store, "", all);
        EXPECT_GT(all.size(), 50u)
            << c.hive;  // libhivex's reading of the same is compared in log_replay_test

        auto root = store.openKey("");
        ASSERT_TRUE(root);
        KeyHandle created = 0;
        EXPECT_EQ(store.setValue(*root, {"Qorda", REG_SZ, "x\0"s}), kErrorAccessDenied);
        EXPECT_EQ(store.createKey("QordaNew", created), kErrorAccessDenied);
        auto values = store.values(*root);
        if (!values.empty()) {
            EXPECT_EQ(store.deleteValue(*root, values[0].name), kErrorAccessDenied);
        }
        for (const auto& [path, bytes] : files) EXPECT_TRUE(readFile(path) == bytes) << path;
    }
}

// What the replay changes in one hive, compared with the hive as it stands without its logs.
TEST(HiveStore, ReplayedValuesAreTheLogsNewerOnes) {
    TempTree withLogs, alone;
    const fs::path recovered = copyHive(withLogs, "regipy/transactions_NTUSER.DAT");
    fs::copy_file(kHives / "regipy/transactions_NTUSER.DAT", alone.path("NTUSER.DAT"));
    HiveStore after(recovered.string());
    HiveStore before(alone.path("NTUSER.DAT"));
    ASSERT_TRUE(after.recovered());
    ASSERT_FALSE(before.recovered());
    EXPECT_NE(before.problem().find("may be older than its transaction logs"), std::string::npos);
    struct Case {
        const char* key;
        const char* value;
        std::optional<std::string> was, is;
    };
    const Case cases[] = {
        {"Control Panel\\Desktop", "MaxVirtualDesktopDimension", "\x00\x08\0\0"s, "\x40\x0b\0\0"s},
        {"Control Panel\\Desktop\\WindowMetrics", "AppliedDPI", "\x60\0\0\0"s, "\xc0\0\0\0"s},
        {"Software\\Microsoft\\OneDrive", "ClientNotSignedInBalloonState", "\x01\0\0\0"s, "\x02\0\0\0"s},
        {"Software\\Microsoft\\Unistore", "StoreVersion", std::nullopt, "\xcb\0\0\0"s},
    };
    auto read = [](HiveStore& s, const char* key, const char* name) -> std::optional<std::string> {
        auto k = s.openKey(key);
        if (!k) return std::nullopt;
        auto v = s.value(*k, name);
        return v ? std::optional<std::string>(v->data) : std::nullopt;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(before, c.key, c.value), c.was) << c.key << "\\" << c.value;
        EXPECT_EQ(read(after, c.key, c.value), c.is) << c.key << "\\" << c.value;
    }
    EXPECT_FALSE(before.openKey("Software\\Microsoft\\Payment\\PaymentApps"));
    EXPECT_TRUE(after.openKey("Software\\Microsoft\\Payment\\PaymentApps"));
}

TEST(HiveStore, DirtyHiveWithoutLogsSaysSo) {
    TempTree dir;
    fs::copy_file(kHives / "dfir-win10/DEFAULT", dir.path("DEFAULT"));
    HiveStore store(dir.path("DEFAULT"));
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(store.writable());
    EXPECT_NE(store.problem().find("older than its transaction logs. It is read-only."), std::string::npos)
        << store.problem();
}

TEST(HiveStore, FilesThatHoldNoHiveAreUnreadableWithTheReason) {
    TempTree dir;
    const std::string system = readFile(kHives / "regipy/SYSTEM");
    std::string random(70000, '\0');
    std::mt19937 gen(7);
    for (auto& ch : random) ch = static_cast<char>(gen());
    writeFile(dir.path("empty"), "");
    writeFile(dir.path("truncated"), system.substr(0, 5'000'000));
    writeFile(dir.path("header-only"), system.substr(0, 4096));
    writeFile(dir.path("random"), random);
    fs::create_directory(dir.path("folder"));
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        const char* why;
    };
    const Case cases[] = {
        {kHives / "regipy/corrupted_system_hive",
         "its data is damaged (no hive bin reaches the end of the hive data at 0x348000"},
        {kHives / "dfir-win7/NotAHive", "not a Windows NT Registry hive file"},
        {dir.path("empty"), "the file is empty"},
        {dir.path("truncated"), "the file is cut short (its header gives 11767808 bytes of hive data"},
        {dir.path("header-only"), "too small to hold a hive"},
        {dir.path("random"), "not a Windows NT Registry hive file"},
        {dir.path("folder"), "it is a folder"},
        {dir.path("pipe"), "not a regular file"},  // opening it would wait for a writer
        {dir.path("missing"), "does not exist"},
    };
    for (const auto& c : cases) {
        const bool existed = fs::exists(c.file);
        const std::string before = fs::is_regular_file(c.file) ? readFile(c.file) : "";
        HiveStore store(c.file.string());
        store.refresh();
        EXPECT_FALSE(store.readable()) << c.file;
        EXPECT_FALSE(store.writable()) << c.file;
        EXPECT_NE(store.problem().find("\"" + c.file.string() + "\""), std::string::npos) << store.problem();
        EXPECT_NE(store.problem().find(c.why), std::string::npos) << store.problem();
        EXPECT_FALSE(store.openKey(""));
        KeyHandle created = 0;
        EXPECT_EQ(store.createKey("A", created), kErrorAccessDenied);
        EXPECT_EQ(store.setValue(0x1020, {"A", REG_SZ, "x"}), kErrorAccessDenied);
        EXPECT_TRUE(store.subkeyNames(0x1020).empty());
        EXPECT_TRUE(store.values(0x1020).empty());
        if (fs::is_regular_file(c.file)) {
            EXPECT_EQ(readFile(c.file), before) << c.file;
        }
        EXPECT_EQ(fs::exists(c.file), existed);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()), 6);
}

// A hive with two of its pages wiped out in the middle: the keys whose cells lie there give errors
// that name them, the rest reads, and nothing is written.
TEST(HiveStore, DamagedKeysSayWhatIsWrong) {
    TempTree dir;
    const fs::path hive = dir.path("SYSTEM");
    std::string bytes = readFile(kHives / "regipy/SYSTEM");
    std::fill(bytes.begin() + 0x300000, bytes.begin() + 0x302000, '\0');
    writeFile(hive, bytes);
    HiveStore store(hive.string());
    ASSERT_TRUE(store.readable()) << store.problem();
    EXPECT_EQ(store.problem(), "");
    std::map<std::string, std::string> seen;
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        auto key = store.openKey(path);
        if (!key) continue;
        for (const auto& v : store.values(*key)) seen[path] += v.name;
        for (const auto& name : store.subkeyNames(*key)) pending.push_back(path + "\\" + name);
    }
    EXPECT_GT(seen.size(), 100u);
    EXPECT_NE(store.problem().find("The hive file \"" + hive.string() + "\" is damaged: key \""),
              std::string::npos)
        << store.problem();
    EXPECT_NE(store.problem().find("is in no hive bin"), std::string::npos) << store.problem();
    EXPECT_EQ(readFile(hive), bytes);
}

// A listed subkey opens by the handle its listing gave exactly as openSubkey finds it by name, and
// only while the whole list is known to be in order: not after a listing of too small a part, not
// in a list out of order, not by a handle of another entry or after the file was read again.
TEST(HiveStore, ListedSubkeysOpenAsTheirNamesDo) {
    regf::BuildKey root{"ROOT", {}, {}};
    regf::BuildKey many{"Many", {}, {}};
    for (const char* name : {"Alpha", "beta", "Gamma", "\xc3\xa9t\xc3\xa9", "\xc3\x83\xc2\xa9",
                             "\xe6\x97\xa5\xe6\x9c\xac", "_z"})
        many.subkeys.push_back({name, {}, {}});
    root.subkeys = {many};
    TempTree dir;
    const std::string sorted = regf::buildHive(root);
    // Many's list with two of its entries changing places.
    auto swapped = [&](size_t first, size_t second) {
        std::string bytes = sorted, why;
        auto reader = regf::HiveReader::open(
            regf::Bytes(reinterpret_cast<const unsigned char*>(sorted.data()), sorted.size()), why);
        EXPECT_TRUE(reader) << why;
        uint32_t many = 0;
        regf::Bytes nk;
        EXPECT_EQ(reader->findSubkey(reader->root(), u"MANY", many, why), regf::Lookup::Found);
        EXPECT_TRUE(reader->cell(many, nk, why));
        const size_t at =
            regf::kBaseBlockSize + regf::le32(nk.data() + regf::kNkSubkeyList) + 4 + regf::kListEntries;
        std::swap_ranges(bytes.begin() + at + 8 * first, bytes.begin() + at + 8 * first + 8,
                         bytes.begin() + at + 8 * second);
        return bytes;
    };
    // In Windows' order: Alpha, beta, Gamma, _z, Ã©, été, 日本. Halving meets the fourth entry on its
    // way to any of the first three: with the third and the fourth swapped, a listing of three is
    // in order, but halving misses "_z" in its place.
    const std::string first2 = swapped(0, 1), thirdFourth = swapped(2, 3);
    struct Case {
        const std::string* bytes;
        size_t limit;
        bool opensByHandle;
    };
    for (const Case& c : {Case{&sorted, SIZE_MAX, true}, Case{&sorted, 4, true}, Case{&sorted, 3, true},
                          Case{&sorted, 1, true}, Case{&first2, SIZE_MAX, false},
                          Case{&thirdFourth, 3, false}, Case{&thirdFourth, SIZE_MAX, false}}) {
        SCOPED_TRACE((c.bytes == &sorted   ? "sorted"
                      : c.bytes == &first2 ? "first two swapped"
                                           : "third and fourth swapped") +
                     std::string(", limit ") + std::to_string(c.limit));
        const std::string path = dir.file("SOFTWARE", *c.bytes);
        HiveStore store(path);
        const auto key = store.openKey("Many");
        ASSERT_TRUE(key);
        std::vector<KeyHandle> handles;
        const auto names = store.listSubkeys(*key, c.limit, handles);
        ASSERT_EQ(handles.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            std::optional<KeyHandle> byName;
            ASSERT_TRUE(store.openSubkey(*key, names[i], byName));
            KeyHandle found = 0;
            const bool opened = store.listedSubkey(*key, handles[i], names[i], found);
            EXPECT_EQ(opened, c.opensByHandle) << names[i];
            if (opened) {
                EXPECT_EQ(std::optional<KeyHandle>(found), byName) << names[i];
                EXPECT_TRUE(store.listedSubkey(*key, handles[i], toUpperAscii(names[i]), found));
                if (names.size() > 1) {
                    EXPECT_FALSE(store.listedSubkey(*key, handles[i], names[(i + 1) % names.size()], found));
                    EXPECT_FALSE(store.listedSubkey(*key, handles[(i + 1) % names.size()], names[i], found));
                }
            }
        }
    }
    // The file read again: what an old listing handed out opens nothing, or the same subkey.
    HiveStore store(dir.file("SOFTWARE", sorted));
    const auto key = store.openKey("Many");
    std::vector<KeyHandle> handles;
    const auto names = store.listSubkeys(*key, SIZE_MAX, handles);
    writeFile(dir.path("SOFTWARE"), first2);
    store.refresh();
    KeyHandle found = 0;
    EXPECT_FALSE(store.listedSubkey(*key, handles[0], names[0], found));
}

// libhivex refuses a hive whose key has more than 70,000 subkeys; ours lists them, finds each one,
// and reads a value of 1 MB from its big-data segments.
TEST(HiveStore, ReadsHivesBeyondLibhivexLimits) {
    regf::BuildKey root{"ROOT", {}, {}};
    regf::BuildKey big{"Big", {}, {}};
    big.subkeys.reserve(100000);
    for (int i = 0; i < 100000; ++i) big.subkeys.push_back({"Key" + std::to_string(100000 + i), {}, {}});
    big.subkeys.back().values.push_back({"Path", REG_SZ, utf8ToUtf16le("C:\\app"s + '\0')});
    std::string megabyte(1 << 20, '\0');
    for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = static_cast<char>(i * 7 + i / 251);
    root.subkeys = {big, {"Blob", {{"Data", REG_BINARY, megabyte}}, {}}};
    TempTree dir;
    const std::string path = dir.file("SOFTWARE", regf::buildHive(root));

    HiveStore store(path);
    ASSERT_TRUE(store.readable()) << store.problem();
    const auto names = store.subkeyNames(*store.openKey("Big"));
    ASSERT_EQ(names.size(), 100000u);
    EXPECT_EQ(names.front(), "Key100000");
    EXPECT_EQ(names.back(), "Key199999");
    auto last = store.openKey("big\\KEY199999");
    ASSERT_TRUE(last);
    EXPECT_EQ(store.value(*last, "path")->data, "C:\\app\0"s);
    EXPECT_TRUE(store.openKey("Big\\Key150000"));
    EXPECT_FALSE(store.openKey("Big\\Key200000"));
    auto blob = store.value(*store.openKey("Blob"), "Data");
    ASSERT_TRUE(blob);
    EXPECT_EQ(store.problem(), "");

    EXPECT_TRUE(blob->data == megabyte);
}

TEST(HiveStore, HandlesThatNameNoKeyGiveNothing) {
    HiveStore store((kHives / "dfir-win10/SAM").string());
    for (RegistryStore::KeyHandle bogus : {0ull, 1ull, 0x1001ull, 0xFFFFFFFFull, ~0ull}) {
        EXPECT_TRUE(store.subkeyNames(bogus).empty());
        EXPECT_TRUE(store.values(bogus).empty());
        EXPECT_FALSE(store.value(bogus, ""));
    }
}

TEST(HiveStore, WritesReadBackAndLeaveTheRestIntact) {
    TempTree dir;
    const fs::path hive = copyHive(dir, "regipy/SYSTEM");
    ::chmod(hive.c_str(), 0640);
    std::map<std::string, std::string> before;
    {
        HiveStore reader(hive.string());
        dump(reader, "", before);
    }
    ASSERT_EQ(before.size(), 30756u);  // every key of the hive is reached

    HiveStore store(hive.string());
    auto key = store.openKey(kDhcp);
    ASSERT_TRUE(key);
    const auto order = store.values(*key);
    EXPECT_EQ(store.setValue(*key, {"start", REG_DWORD, "\x04\0\0\0"s}), kErrorSuccess);
    EXPECT_EQ(store.setValue(*key, {"Grüße", REG_SZ, "Grüße €\0"s}), kErrorSuccess);
    EXPECT_EQ(store.setValue(*key, {"List", REG_MULTI_SZ, "a\0b\0\0"s}), kErrorSuccess);
    EXPECT_EQ(store.deleteValue(*key, "GROUP"), kErrorSuccess);
    EXPECT_EQ(store.deleteValue(*key, "Group"), kErrorFileNotFound);
    EXPECT_TRUE(store.readable());
    EXPECT_TRUE(store.writable());

    // The same handle still names the key, and every change reads back.
    const auto after = store.values(*key);
    ASSERT_EQ(after.size(), order.size() + 1);
    EXPECT_EQ(after[6].name, "Start");  // kept its place and its stored letter case
    EXPECT_EQ(after[6].data, "\x04\0\0\0"s);
    EXPECT_EQ(store.value(*key, "grüße")->data, "Grüße €\0"s);
    EXPECT_EQ(store.value(*key, "List")->data, "a\0b\0\0"s);
    EXPECT_FALSE(store.value(*key, "Group"));

    // A fresh reader and hivexget see the same.
    HiveStore again(hive.string());
    auto key2 = again.openKey(kDhcp);
    ASSERT_TRUE(key2);
    const auto printed = hivexget(hive, kDhcp);
    const auto reread = again.values(*key2);
    ASSERT_EQ(printed.size(), reread.size());
    for (size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(reread[i].name, printed[i].first);
        expectSameValue(reread[i], printed[i].second);
    }
    EXPECT_EQ(printed.back().first, "List");
    EXPECT_EQ(printed.back().second.bytes, "a\0\0\0b\0\0\0\0\0"s);

    std::map<std::string, std::string> now;
    dump(again, "", now);
    ASSERT_EQ(now.size(), before.size());
    for (const auto& [path, values] : before)
        if (!equalsNoCase(path, "\\" + std::string(kDhcp))) {
            EXPECT_EQ(now[path], values) << path;
        }

    struct stat st;
    ASSERT_EQ(::stat(hive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string header = readFile(hive).substr(4, 8);
    EXPECT_EQ(header.substr(0, 4), header.substr(4, 4));  // still cleanly closed
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()),
              1);  // no temp left
}

TEST(HiveStore, CreatesKeysWithTheKeysAboveThem) {
    TempTree dir;
    const fs::path hive = copyHive(dir, "dfir-win10/SAM");
    HiveStore store(hive.string());
    KeyHandle created = 0;
    EXPECT_EQ(store.createKey("Qorda\\Nested\\Ünïcode", created), kErrorSuccess);
    EXPECT_EQ(store.setValue(created, {"", REG_SZ, "default\0"s}), kErrorSuccess);
    EXPECT_EQ(store.openKey("qorda\\nested\\Ünïcode"), created);
    EXPECT_EQ(store.value(created, "@"), std::nullopt);
    EXPECT_EQ(store.value(created, "")->data, "default\0"s);
    EXPECT_EQ(store.setValue(created, {"Odd", 0x221, "\x01\0\x02"s}), kErrorSuccess);  // any type number, raw
    EXPECT_EQ(store.value(created, "odd")->type, 0x221u);
    EXPECT_EQ(store.value(created, "odd")->data, "\x01\0\x02"s);

    KeyHandle again = 0;
    EXPECT_EQ(store.createKey("\\QORDA\\\\Nested\\Ünïcode\\", again), kErrorSuccess);  // exists: opened
    EXPECT_EQ(again, created);
    EXPECT_EQ(store.createKey("Qorda\\" + std::string(256, 'k'), again), kErrorInvalidParameter);
    EXPECT_EQ(store.subkeyNames(*store.openKey("Qorda\\Nested")), std::vector<std::string>{"Ünïcode"});
    EXPECT_EQ(store.createKey("Qorda\\日本", again), kErrorSuccess);  // stored as UTF-16, not Latin-1
    EXPECT_EQ(store.openKey("QORDA\\日本"), again);
    EXPECT_EQ(store.subkeyNames(*store.openKey("Qorda")), (std::vector<std::string>{"Nested", "日本"}));

    const auto root = store.subkeyNames(*store.openKey(""));
    EXPECT_EQ(root, (std::vector<std::string>{"Qorda", "SAM"}));
    EXPECT_EQ(run("hivexget '" + hive.string() + "' '\\Qorda\\Nested\\Ünïcode' ''"), "default\n");
}

// Writes that cannot be made return their status and leave the file and its folder as they were.
TEST(HiveStore, AFailedWriteLeavesTheFileAsItWas) {
    TempTree dir;
    const fs::path hive = copyHive(dir, "dfir-win10/SAM");
    std::string damaged = readFile(hive);
    HiveStore store(hive.string());
    auto root = store.openKey("");
    EXPECT_EQ(store.setValue(*root, {"Huge", REG_BINARY, std::string(regf::kMaxEditedValueSize + 1, 'x')}),
              kErrorInvalidParameter);
    EXPECT_EQ(store.setValue(*root, {"Nul\0Name"s, REG_SZ, ""}), kErrorInvalidParameter);
    EXPECT_EQ(store.setValue(*root + 8, {"A", REG_SZ, ""}), 6);  // a handle that names no key
    EXPECT_TRUE(readFile(hive) == readFile(kHives / "dfir-win10/SAM"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.root()), fs::directory_iterator()),
              3);  // hive and logs
    EXPECT_TRUE(store.writable());
    EXPECT_FALSE(store.value(*root, "Huge"));

    // A cell the writer has to step over is damaged: the hive is not edited.
    const size_t lastBin = 4096 + 0x7000;
    ASSERT_EQ(damaged.substr(lastBin, 4), "hbin");
    damaged[lastBin + 32] = 3;  // the size of the bin's first cell
    writeFile(hive, damaged);
    store.refresh();
    ASSERT_TRUE(store.writable());
    EXPECT_EQ(store.setValue(*store.openKey(""), {"A", REG_BINARY, std::string(5000, 'a')}), 1009);
    EXPECT_TRUE(readFile(hive) == damaged);
}

TEST(HiveStore, SeesChangesMadeBehindItsBackAtRefresh) {
    TempTree dir;
    const fs::path hive = copyHive(dir, "dfir-win10/SAM");
    HiveStore store(hive.string());
    HiveStore other(hive.string());
    ASSERT_FALSE(store.openKey("Added"));

    KeyHandle created = 0;
    ASSERT_EQ(other.createKey("Added", created), kErrorSuccess);
    EXPECT_FALSE(store.openKey("Added"));  // not before the refresh
    store.refresh();
    EXPECT_TRUE(store.openKey("Added"));

    // A write from a store that has not seen the change would apply its key handles to another
    // file: it is refused and nothing is written.
    HiveStore stale(hive.string());
    auto root = stale.openKey("");
    ASSERT_EQ(other.setValue(*other.openKey(""), {"Fresh", REG_SZ, "1\0"s}), kErrorSuccess);
    const std::string written = readFile(hive);
    EXPECT_EQ(stale.setValue(*root, {"Stale", REG_SZ, "2\0"s}), kErrorLockViolation);
    EXPECT_EQ(readFile(hive), written);
    stale.refresh();
    EXPECT_EQ(stale.setValue(*stale.openKey(""), {"Stale", REG_SZ, "2\0"s}), kErrorSuccess);
    EXPECT_TRUE(stale.value(*stale.openKey(""), "Fresh"));

    // Overwritten in place with another hive of the same size: the modification time tells.
    const std::string sam = readFile(kHives / "dfir-win10/SAM");
    writeFile(hive, sam);
    store.refresh();
    EXPECT_FALSE(store.openKey("Added"));
    EXPECT_TRUE(store.openKey("SAM"));

    // Replaced by something that is not a hive, then removed, then back.
    writeFile(hive, "not a hive at all, just text");
    store.refresh();
    EXPECT_FALSE(store.readable());
    fs::remove(hive);
    store.refresh();
    EXPECT_NE(store.problem().find("does not exist"), std::string::npos);
    writeFile(hive, sam);
    store.refresh();
    EXPECT_TRUE(store.readable());
    EXPECT_TRUE(store.openKey("SAM\\Domains"));
}

}  // namespace
}  // namespace qorda
