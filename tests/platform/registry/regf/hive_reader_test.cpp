#include "platform/registry/regf/hive_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/registry/regf/hive_builder.h"
#include "platform/registry/regf/hive_dump_compare.h"
#include "platform/registry/regf/mapped_file.h"
#include "platform/text/utf16.h"
#include "support/run_process.h"
#include "support/temp_tree.h"
#include "support/test_paths.h"

namespace qorda::regf {
namespace {

// Every hive of the test data that libhivex opens reads the same through our reader: every key,
// in the same order, every value's name, type and bytes.
TEST(HiveReader, ReadsEveryHiveAsLibhivexDoes) {
    const char* const hives[] = {
        "aiowinreg-nt4/SOFTWARE",
        "aiowinreg-nt4/SYSTEM",
        "dfir-win10/DEFAULT",
        "dfir-win10/NTUSER.DAT",
        "dfir-win10/SAM",
        "dfir-win10/UsrClass.dat",
        "plaso/NTUSER-WIN7.DAT",
        "regipy/NTUSER.DAT",
        "regipy/SYSTEM",
        "regipy/UsrClass.dat",
        "regipy/ntuser_software_partial",
        "regipy/transactions_NTUSER.DAT",
        "scancode/Software_Delta",
    };
    for (const char* rel : hives) {
        const std::string path = test::testdata(std::string("hives/") + rel);
        MappedFile file;
        int err = 0;
        ASSERT_TRUE(file.open(path, err)) << rel;
        std::string why;
        auto reader = HiveReader::open(file.bytes(), why);
        ASSERT_TRUE(reader) << rel << ": " << why;
        expectSameAsLibhivex(*reader, path, rel);
    }
}

// Names compare unit by unit after upper-casing, in both stored forms; a unit that equals the
// upper-cased one is taken as it is, which holds only because upper-casing maps its results onto
// themselves (checked over every unit).
TEST(HiveNames, CompareAsWindowsUpperCases) {
    size_t notFixed = 0;
    for (uint32_t u = 0; u < 0x10000; ++u) {
        const char16_t up = upcase(static_cast<char16_t>(u));
        notFixed += upcase(up) != up;
    }
    EXPECT_EQ(notFixed, 0u);
    struct Case {
        std::string stored;  // Latin-1 bytes, or UTF-8 to store as UTF-16
        bool compressed;
        std::string sought;  // UTF-8, upper-cased before comparing
        int sign;
    };
    const Case cases[] = {
        {"abc", true, "ABC", 0},
        {"\xE9t\xE9", true, "ÉTÉ", 0},
        {"\xB5", true, "µ", 0},
        {"\xFF", true, "Ÿ", 0},
        {"ab", true, "ABC", -1},
        {"abd", true, "abc", 1},
        {"[", true, "z", 1},
        {"_", true, "a", 1},
        {"ünïcode", false, "ÜNÏCODE", 0},
        {"日本", false, "日本", 0},
        {"ı", false, "I", 1},
        {"Größe", false, "GRÖSSE", 1},
        {"k1000", false, "K1000", 0},
        // Sixteen units and more, the letters' neighbours among them: "`" and "{" stay as they are.
        {"`az{@AZ[_~ 0123456789abcdefXYZ", true, "`AZ{@az[_~ 0123456789ABCDEFxyz", 0},
        {"`az{@AZ[_~ 0123456789abcdefXYZ", true, "@AZ[@az[_~ 0123456789ABCDEFxyz", 1},
        {"abcdefghijklmnop\xE9", true, "ABCDEFGHIJKLMNOPÉ", 0},
        {"\xE9"
         "abcdefghijklmnopq",
         true, "Éabcdefghijklmnopq", 0},
        {"ABCDEFGHIJKLMNOPQ", true, "abcdefghijklmnopr", -1},
        {"abcdefghijklmnopqrstuvwxyz0123456789", false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 0},
        {"K1000", false, "K10000", -1},
    };
    // Latin-1 names to UTF-8, ASCII told a word at a time: a letter beyond it anywhere.
    for (const auto& [latin1, utf8] :
         std::vector<std::pair<std::string, std::string>>{{"abcdefgh\xE9", "abcdefghé"},
                                                          {"\xE9"
                                                           "abcdefgh",
                                                           "éabcdefgh"},
                                                          {"abcdefghijklmnop", "abcdefghijklmnop"},
                                                          {"abcdefghijklmno\xFF", "abcdefghijklmnoÿ"},
                                                          {"", ""}}) {
        const StoredName name{Bytes(reinterpret_cast<const unsigned char*>(latin1.data()), latin1.size()),
                              true};
        EXPECT_EQ(toUtf8(name), utf8);
    }
    for (const Case& c : cases) {
        const std::string bytes = c.compressed ? c.stored : utf8ToUtf16le(c.stored);
        const StoredName name{Bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                              c.compressed};
        const std::u16string sought = upcasedUnits(c.sought);
        const int got = compareUpcased(name, sought);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.stored << " / " << c.sought;
        EXPECT_EQ(equalsUpcased(name, sought), c.sign == 0) << c.stored << " / " << c.sought;
    }
}

// A small hive of every record kind: compressed and UTF-16 names, inline, cell and big-data
// values, a key with enough subkeys for an index root over hash leaves.
BuildKey sampleTree() {
    BuildKey root{"ROOT", {}, {}};
    BuildKey a{"Alpha",
               {{"Small", 4, std::string("\x01\x02\x03\x04", 4)},
                {"", 1, std::string("h\0i\0\0\0", 6)},
                {"Big", 3, std::string(40000, 'b')},
                {"Größe", 3, "x"},
                {"値", 3, "yz"}},
               {}};
    BuildKey many{"Many", {}, {}};
    for (int i = 0; i < 600; ++i) many.subkeys.push_back({"K" + std::to_string(1000 + i), {}, {}});
    root.subkeys = {many, a, {"日本", {}, {}}, {"ünïcode", {}, {}}, {"_under", {}, {}}};
    return root;
}

struct OpenedBytes {
    std::string bytes;
    std::unique_ptr<HiveReader> reader;
    std::string why;
    explicit OpenedBytes(std::string b) : bytes(std::move(b)) {
        reader =
            HiveReader::open(Bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), why);
    }
};

uint32_t child(HiveReader& r, uint32_t key, const std::string& name) {
    uint32_t found = 0;
    std::string why;
    EXPECT_EQ(r.findSubkey(key, upcasedUnits(name), found, why), Lookup::Found) << name << ": " << why;
    return found;
}

TEST(HiveReader, GeneratedHiveReadsBackAndLibhivexAgrees) {
    test::TempTree dir;
    const std::string path = dir.file("gen.hive", buildHive(sampleTree()));
    OpenedBytes h(test::readFile(path));
    ASSERT_TRUE(h.reader) << h.why;
    HiveReader& r = *h.reader;
    std::string why;

    // Enumeration in Windows' order: upper-cased UTF-16 units, "_" after the letters.
    const std::vector<uint32_t>* top = nullptr;
    ASSERT_TRUE(r.subkeys(r.root(), top, why));
    std::vector<std::string> names;
    for (uint32_t k : *top) {
        StoredName n;
        ASSERT_TRUE(r.subkeyName(r.root(), k, n, why));
        names.push_back(toUtf8(n));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Many", "_under", "ünïcode", "日本"}));

    // Lookups ignore case beyond ASCII; found, not found and damaged stay apart.
    struct Case {
        std::string name;
        Lookup outcome;
    };
    for (const Case& c : {Case{"ALPHA", Lookup::Found},
                          {"ÜNÏCODE", Lookup::Found},
                          {"日本", Lookup::Found},
                          {"_UNDER", Lookup::Found},
                          {"Alph", Lookup::NotFound},
                          {"Zeta", Lookup::NotFound}}) {
        uint32_t found = 0;
        EXPECT_EQ(r.findSubkey(r.root(), upcasedUnits(c.name), found, why), c.outcome) << c.name;
    }
    const uint32_t many = child(r, r.root(), "many");
    const std::vector<uint32_t>* kids = nullptr;
    ASSERT_TRUE(r.subkeys(many, kids, why));
    EXPECT_EQ(kids->size(), 600u);
    child(r, many, "k1599");
    child(r, many, "K1000");

    const uint32_t alpha = child(r, r.root(), "alpha");
    uint32_t v = 0, type = 0;
    std::string data;
    ASSERT_EQ(r.findValue(alpha, upcasedUnits("BIG"), v, why), Lookup::Found);
    ASSERT_TRUE(r.valueData(v, type, data, why)) << why;
    EXPECT_EQ(data, std::string(40000, 'b'));
    ASSERT_EQ(r.findValue(alpha, upcasedUnits("GRÖSSE"), v, why), Lookup::NotFound);  // no full case folding
    ASSERT_EQ(r.findValue(alpha, upcasedUnits("GRÖßE"), v, why), Lookup::Found);

    expectSameAsLibhivex(r, path, "generated hive");
}

// Damage met at opening makes the file unreadable; damage below the root spoils only its key.
TEST(HiveReader, DamageGivesErrorsWithReasons) {
    const std::string good = buildHive(sampleTree());
    OpenedBytes base(good);
    ASSERT_TRUE(base.reader);
    HiveReader& r = *base.reader;
    const uint32_t alpha = child(r, r.root(), "Alpha");
    const uint32_t many = child(r, r.root(), "Many");
    std::string why;
    std::vector<uint32_t> vals;
    ASSERT_TRUE(r.values(alpha, vals, why));
    Bytes nk, list;
    ASSERT_TRUE(r.cell(many, nk, why));
    const uint32_t indexRoot = le32(nk.data() + kNkSubkeyList);
    ASSERT_TRUE(r.cell(indexRoot, list, why));
    const uint32_t leaf = le32(list.data() + kListEntries);

    auto at = [](uint32_t cell) { return kBaseBlockSize + cell + 4; };  // a record's first byte in the file
    auto patch32 = [](std::string& b, size_t pos, uint32_t v) {
        put32(reinterpret_cast<unsigned char*>(b.data()) + pos, v);
    };
    auto fixChecksum = [&](std::string& b) {
        auto* p = reinterpret_cast<unsigned char*>(b.data());
        put32(p + kChecksum, baseBlockChecksum(p));
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* why;  // at opening, or when reading Many's subkeys / Alpha's values
    };
    const Case cases[] = {
        {"root is an inner key", [&](std::string& b) { patch32(b, kRootCell, alpha), fixChecksum(b); },
         "is not marked as the hive's root key"},
        {"root outside the hive", [&](std::string& b) { patch32(b, kRootCell, 0x7FFFFFF0), fixChecksum(b); },
         "outside the hive data"},
        {"truncated", [&](std::string& b) { b.resize(b.size() - 4096); }, "the file is cut short"},
        {"bin offset wrong", [&](std::string& b) { patch32(b, kBaseBlockSize + kBinOffset, 4096); },
         "says it is at"},
        {"list count beyond its cell", [&](std::string& b) { b[at(leaf) + 3] = '\x7f'; },
         "holds more entries than fit in its cell"},
        {"no subkey list where the key counts subkeys",
         [&](std::string& b) { patch32(b, at(many) + kNkSubkeyList, kNoCell); }, "outside the hive data"},
        {"index root lists itself",
         [&](std::string& b) { patch32(b, at(indexRoot) + kListEntries, indexRoot); }, "nest too deeply"},
        {"subkey of another key", [&](std::string& b) { patch32(b, at(leaf) + kListEntries, alpha); },
         "is not one"},
        {"value list beyond its cell", [&](std::string& b) { patch32(b, at(alpha) + kNkValueCount, 100000); },
         "fewer entries than the key says"},
        {"value larger than the hive",
         [&](std::string& b) { patch32(b, at(vals[2]) + kVkDataSize, 0x7FFFFFF0); },
         "claims more data than the hive holds"},
        {"cell not in use", [&](std::string& b) { b[at(vals[0]) - 1] = 0; }, "is not in use"},
        {"bins overlap",
         [&](std::string& b) {
             patch32(b, kBaseBlockSize + kBinSize, 8192);  // the first bin swallows the next
             patch32(b, at(r.root()) - 4, static_cast<uint32_t>(-4096 - 64));  // and a cell crosses into it
         },
         "the hive bins overlap"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        OpenedBytes h(bytes);
        std::string reason = h.why;
        if (h.reader) {
            const std::vector<uint32_t>* kids = nullptr;
            StoredName name;
            uint32_t type;
            std::string data;
            if (!h.reader->subkeys(many, kids, reason)) {
            } else if (!h.reader->subkeyName(many, (*kids)[0], name, reason)) {
            } else if (!h.reader->values(alpha, vals, reason)) {
            } else {
                for (uint32_t v : vals)
                    if (!h.reader->valueData(v, type, data, reason)) break;
            }
        }
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.what << ": " << reason;
    }
}

// A lookup after a listing (which may take the entry after the last one found) finds what halving
// finds in a reader that listed nothing: in the listed order, out of it, and in a list whose names
// are out of order (swapped entries), where halving misses some of them; also after a listing of
// more than half a list, whose rest is then checked for order (swapped at the end).
TEST(HiveReader, LookupsAfterAListingFindWhatHalvingFinds) {
    std::string sorted = buildHive(sampleTree());
    // The root's list, at its start and at its end; a long one (Many's).
    std::string swapped = sorted, swappedEnd = sorted, swappedMany = sorted, swappedWay = sorted;
    {
        OpenedBytes h(sorted);
        ASSERT_TRUE(h.reader) << h.why;
        auto swapEntries = [&](std::string& bytes, uint32_t key, bool firstLeaf, size_t a, size_t b) {
            Bytes nk, index;
            ASSERT_TRUE(h.reader->cell(key, nk, h.why));
            uint32_t list = le32(nk.data() + kNkSubkeyList);
            if (firstLeaf) {
                ASSERT_TRUE(h.reader->cell(list, index, h.why));
                list = le32(index.data() + kListEntries);
            }
            const size_t at = kBaseBlockSize + list + 4 + kListEntries;  // the list's first entry
            for (size_t i = 0; i < 8; ++i) std::swap(bytes[at + 8 * a + i], bytes[at + 8 * b + i]);
        };
        swapEntries(swapped, h.reader->root(), false, 0, 4);
        swapEntries(swappedEnd, h.reader->root(), false, 3, 4);
        // K1040 after K1003: found there, halving misses it.
        swapEntries(swappedMany, child(*h.reader, h.reader->root(), "Many"), true, 4, 40);
        // The root's names (Alpha, Many, _under, ünïcode, 日本) with the first and the fourth
        // swapped: a listing of one is in order, but halving first looks at the third place, on its
        // way to the first, and misses "ünïcode" there.
        swapEntries(swappedWay, h.reader->root(), false, 0, 3);
    }
    // A listing cut short (limit 1) knows nothing of the order of the rest; one of 3 of the root's 5
    // names reads the order of the other 2.
    for (const std::string* bytes : {&sorted, &swapped, &swappedEnd, &swappedMany, &swappedWay}) {
        for (const size_t limit : {SIZE_MAX, size_t{1}, size_t{3}}) {
            OpenedBytes listed(*bytes), fresh(*bytes), all(*bytes);
            ASSERT_TRUE(listed.reader && fresh.reader && all.reader);
            for (const char* parent : {"", "Many"}) {
                SCOPED_TRACE(std::string(bytes == &sorted        ? "sorted "
                                         : bytes == &swapped     ? "swapped "
                                         : bytes == &swappedEnd  ? "swapped at the end "
                                         : bytes == &swappedMany ? "swapped Many "
                                                                 : "swapped on halving's way ") +
                             parent + " limit " + std::to_string(limit));
                uint32_t key = listed.reader->root(), freshKey = fresh.reader->root();
                if (*parent)
                    key = child(*listed.reader, key, parent),
                    freshKey = child(*fresh.reader, freshKey, parent);
                std::vector<StoredName> names, first;
                std::vector<std::string> damaged;
                std::string why;
                ASSERT_TRUE(all.reader->subkeyNames(key, names, damaged, why)) << why;
                ASSERT_TRUE(listed.reader->subkeyNames(key, first, damaged, why, limit)) << why;
                EXPECT_TRUE(damaged.empty());
                EXPECT_EQ(first.size(), std::min(limit, names.size()));
                std::vector<std::string> order;
                for (const StoredName& n : names) order.push_back(toUtf8(n));
                std::vector<std::string> reversed(order.rbegin(), order.rend());
                for (const auto* sequence : {&order, &reversed, &order}) {
                    for (const std::string& name : *sequence) {
                        uint32_t a = 0, b = 0;
                        const Lookup la = listed.reader->findSubkey(key, upcasedUnits(name), a, why);
                        const Lookup lb = fresh.reader->findSubkey(freshKey, upcasedUnits(name), b, why);
                        EXPECT_EQ(la, lb) << name;
                        if (la == Lookup::Found && lb == Lookup::Found) {
                            EXPECT_EQ(a, b) << name;
                        }
                    }
                }
            }
        }
    }
}

// A list longer than the names a reader keeps while halving: lookups in a scrambled order, of names
// there and not there, find what a reader with no history finds, in order and with two entries
// swapped (where halving misses some names).
TEST(HiveReader, LookupsInALongListFindWhatAFreshReaderFinds) {
    constexpr int kKeys = 10000;
    BuildKey root{"ROOT", {}, {}};
    BuildKey big{"Big", {}, {}};
    char name[16];
    for (int i = 0; i < kKeys; ++i) {
        std::snprintf(name, sizeof name, "N%05d", i);
        big.subkeys.push_back({name, {}, {}});
    }
    root.subkeys = {big};
    std::string sorted = buildHive(root), swapped = sorted;
    {
        OpenedBytes h(sorted);
        ASSERT_TRUE(h.reader) << h.why;
        Bytes nk, index;
        ASSERT_TRUE(h.reader->cell(child(*h.reader, h.reader->root(), "Big"), nk, h.why));
        ASSERT_TRUE(h.reader->cell(le32(nk.data() + kNkSubkeyList), index, h.why));
        const uint32_t leaf = le32(index.data() + kListEntries + 4 * 3);  // a leaf in the middle
        const size_t at = kBaseBlockSize + leaf + 4 + kListEntries;
        for (size_t i = 0; i < 8; ++i) std::swap(swapped[at + 8 * 5 + i], swapped[at + 8 * 200 + i]);
    }
    for (const std::string* bytes : {&sorted, &swapped}) {
        SCOPED_TRACE(bytes == &sorted ? "sorted" : "swapped");
        OpenedBytes h(*bytes);
        ASSERT_TRUE(h.reader) << h.why;
        const uint32_t key = child(*h.reader, h.reader->root(), "Big");
        size_t found = 0, checked = 0;
        for (int n = 0; n < 2 * kKeys; ++n) {
            const int i = static_cast<int>((n * 7919LL) % (2 * kKeys));
            std::snprintf(name, sizeof name, i % 2 ? "N%05d_" : "n%05d", i / 2);  // "_": not there
            const std::u16string sought = upcasedUnits(name);
            uint32_t cell = 0;
            std::string why;
            const Lookup got = h.reader->findSubkey(key, sought, cell, why);
            ASSERT_NE(got, Lookup::Damaged) << name << ": " << why;
            if (got == Lookup::Found) {
                ++found;
                StoredName stored;
                ASSERT_TRUE(h.reader->keyName(cell, stored, why));
                EXPECT_TRUE(equalsUpcased(stored, sought)) << name;
            }
            if (bytes == &sorted) {
                EXPECT_EQ(got == Lookup::Found, i % 2 == 0) << name;
            } else if (n % 37 == 0 || (i / 2 >= 1100 && i / 2 < 1400)) {
                OpenedBytes fresh(*bytes);
                uint32_t freshCell = 0;
                const uint32_t freshKey = child(*fresh.reader, fresh.reader->root(), "Big");
                EXPECT_EQ(fresh.reader->findSubkey(freshKey, sought, freshCell, why), got) << name;
                if (got == Lookup::Found) {
                    EXPECT_EQ(freshCell, cell) << name;
                }
                ++checked;
            }
        }
        // The swap hides some names from halving.
        if (bytes == &sorted) {
            EXPECT_EQ(found, size_t{kKeys});
        } else {
            EXPECT_LT(found, size_t{kKeys});
            EXPECT_GT(checked, 300u);
        }
    }
}

}  // namespace
}  // namespace qorda::regf
