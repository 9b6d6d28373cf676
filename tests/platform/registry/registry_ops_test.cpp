/*
 * Checks that registry values are read, listed and written as text through a Computers object,
 * against prefixes and hive files on disk. The calls take a computer name ("" for the local one),
 * a root or 0 to resolve it from the path, a key path, and for single values a spec naming the
 * value. GetRegValue is pinned by tables of literal answers; the RowKey and ListedKey tests then
 * use GetRegValue on the whole path as their reference. Listings fill arrays from index 1 and
 * return the count. Tests that write or replace files work on a temporary copy, the others open
 * test data in place.
 */
#include "platform/registry/registry_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "platform/registry/computers.h"
#include "platform/registry/read_batch.h"
#include "platform/registry/registry_test_support.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

using namespace std::string_literals;
using test::TempTree;
using testing::LocalRegistry;

// ResolveRoot returns the root and rewrites its argument to what follows the prefix. A path
// without a backslash is treated as if it ended in one: "SOFTWARE" comes back as "SOFTWARE\",
// while "HKCU" matches its prefix and leaves nothing. An unknown first component falls to
// HKEY_LOCAL_MACHINE with the path kept whole, and a prefix must end at a separator, so "HKCUX\Y"
// is not HKCU.
TEST(ResolveRoot, PrefixesInTableOrder) {
    struct Case {
        std::string path;
        uint32_t root;
        std::string rest;
    };
    const Case cases[] = {
        {"hkcu\\Software", HKEY_CURRENT_USER, "Software"},
        {"HKEY_CLASSES_ROOT\\.txt", HKEY_CLASSES_ROOT, ".txt"},
        {"SOFTWARE", HKEY_LOCAL_MACHINE, "SOFTWARE\\"},
        {"HKCU", HKEY_CURRENT_USER, ""},
        {"HKLM\\HKCU\\X", HKEY_CURRENT_USER, "X"},        // tests run on the shortened path
        {"HKCU\\HKLM\\X", HKEY_CURRENT_USER, "HKLM\\X"},  // HKLM is tested before HKCU, not after
        {"hkey_users\\.DEFAULT\\", HKEY_USERS, ".DEFAULT\\"},
        {"HKUS\\S-1-5-18", HKEY_USERS, "S-1-5-18"},
        {"HKEY_LOCAL_MACHINE\\Software", HKEY_LOCAL_MACHINE, "Software"},
        {"HKCUX\\Y", HKEY_LOCAL_MACHINE, "HKCUX\\Y"},
        {"", HKEY_LOCAL_MACHINE, "\\"},
    };
    for (const auto& c : cases) {
        // The call changes its argument, so each case works on a copy and the second check looks
        // at what the call left there.
        std::string path = c.path;
        EXPECT_EQ(ResolveRoot(path), c.root) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
}

// String types lose one closing NUL if there is one, so a multi-string keeps the NUL after its
// last entry: five bytes in, four out. A DWORD is read low byte first, 09 04 00 00 being 0x0409 =
// 1033, and printed unsigned. The remaining types map each byte to the character with that code in
// UTF-8 and drop the last byte whatever it holds: C1 FF 00 07 gives three characters, and the 07
// is gone.
TEST(RegValueText, TypesAndTerminators) {
    struct Case {
        RegValue value;
        std::string text;
    };
    const Case cases[] = {
        {{"", REG_SZ, "abc\0"s}, "abc"},
        {{"", REG_SZ, "abc"s}, "abc"},  // stored without terminator: nothing is cut
        {{"", REG_SZ, ""s}, ""},
        {{"", REG_MULTI_SZ, "a\0b\0\0"s}, "a\0b\0"s},
        {{"", REG_DWORD, "\x09\x04\0\0"s}, "1033"},
        {{"", REG_DWORD, "\xff\xff\xff\xff"s}, "4294967295"},
        {{"", REG_DWORD, "\x07"s}, "7"},  // short data: the missing bytes count as zero
        {{"", REG_BINARY, "\xc1\xff\0\x07"s}, "\xC3\x81\xC3\xBF\0"s},
        {{"", REG_BINARY, ""s}, ""},
        {{"", REG_QWORD, "\x01\0\0\0\0\0\0\0"s}, "\x01\0\0\0\0\0\0"s},
    };
    for (const auto& c : cases) EXPECT_EQ(regValueText(c.value), c.text) << c.value.data;
}

// Bytes travel as text by taking each one as the character U+0000 to U+00FF, so all 256 values,
// NUL included, must survive the trip. Text that did not come from bytes still converts: a
// character above that range becomes "?", and an incomplete UTF-8 sequence passes through as it
// is.
TEST(RegValueText, BytesRoundTripThroughText) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(textToBytes(latin1ToUtf8(all)), all);
    EXPECT_EQ(textToBytes("\xE2\x82\xAC"), "?");  // beyond U+00FF
    EXPECT_EQ(textToBytes("\xC3"), "\xC3");       // a cut sequence stands for its byte
}

// Gives each test its own copy of the edge-case prefix, since googletest builds a new fixture
// object per test; writes in one test are not seen by another, nor by the source data. The members
// depend on declaration order: the folder must exist before the copy, the copy before the registry
// that opens it, and the reference comes last. Reordering them would use members before they are
// constructed.
class EdgePrefix : public ::testing::Test {
  protected:
    TempTree temp;
    std::string prefix = temp.copy(test::fixture("registry/edge-prefix"), "prefix");
    LocalRegistry local{prefix};
    Computers& computers = local.computers();
};

// Two markers stand in for a value: "?" when the key exists but the value is missing or too long,
// and the not sign U+00AC when the key is missing. The size limit counts stored bytes: 399
// characters and a terminator make 400 and fit. A spec splits at its last backslash into subkey
// and value name; an empty name or "@" means the default value, and a leading backslash makes the
// spec replace the key path.
TEST_F(EdgePrefix, GetRegValueTextsAndMarkers) {
    struct Case {
        std::string key;
        std::string spec;
        std::string want;
    };
    const Case cases[] = {
        {"Software\\Edge", "Str", "abc"},
        {"SOFTWARE\\EDGE", "str", "abc"},  // names ignore case
        {"Software\\Edge", "Empty", ""},
        {"Software\\Edge", "Dw1033", "1033"},
        {"Software\\Edge", "Dw65535", "65535"},
        {"Software\\Edge", "DwTop", "4294967295"},
        {"Software\\Edge", "Multi", "a\0b\0"s},
        {"Software\\Edge", "Expand", "%SystemRoot%\\x"},
        {"Software\\Edge", "Bin", "\xC3\x81\xC3\xBF\0"s},
        {"Software\\Edge", "Long399", std::string(399, 'y')},
        {"Software\\Edge", "Long400", "?"},  // 401 bytes with its terminator
        {"Software\\Edge", "Missing", "?"},
        {"Software\\Nowhere", "Str", "\xC2\xAC"},
        {"Software\\Edge", "@", "edge default"},
        {"Software\\Edge", "", "edge default"},
        {"Software\\Edge", "Sub\\", "sub default"},
        {"Software\\Edge", "Sub\\Name", "sub name"},
        {"Software\\Edge", " Sub \\Name", "sub name"},  // components are trimmed
        {"Software\\Edge\\", "Sub\\Name", "sub name"},  // the empty component between is ignored
        {"Software\\Edge", "Nowhere\\Name", "\xC2\xAC"},
        {"HKLM\\Software\\Edge", "Str", "abc"},
        {"Anything\\Else", "\\HKLM\\Software\\Edge\\Sub\\", "sub default"},
        {"Anything\\Else", "\\Software\\Edge\\Str", "abc"},  // no prefix: HKLM
        {"Software\\Edge", "\\Str", "\xC2\xAC"},             // absolute without a second "\": no key
        {"HKCU\\Software\\Pellam\\Qorda", "Mark", "user side"},
        {"HKUS\\S-1-5-21-0-0-0-1000\\Software\\Pellam\\Qorda", "Mark", "user side"},
        {"HKUS\\.DEFAULT\\Control Panel\\Desktop", "Wallpaper", "default wallpaper"},
        {"HKUS\\S-1-5-21-0-0-0-1000_Classes\\.qtest", "", "user"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetRegValue(computers, "", 0, c.key, c.spec), c.want) << c.key << " | " << c.spec;
    // A row key, opened once and read cell after cell, gives the same.
    std::map<std::string, std::unique_ptr<RowKey>> rows;
    // Rows are shared by the exact key text, so the many "Software\Edge" cases go through one
    // RowKey and show that a read leaves nothing behind to disturb the next. Rows on missing keys
    // matter too: "Anything\Else" must still answer absolute specs.
    for (const auto& c : cases) {
        auto& row = rows[c.key];
        if (!row) row = std::make_unique<RowKey>(computers, "", c.key);
        EXPECT_EQ(row->value(c.spec), c.want) << "row key " << c.key << " | " << c.spec;
    }
}

// A nonzero root switches prefix handling off. With HKEY_LOCAL_MACHINE given, "HKLM\Software\Edge"
// is looked up as a subkey literally called HKLM, which is not there. A root that leads to no such
// key gives the missing-key marker, not an error.
TEST_F(EdgePrefix, GivenRootUsesThePathUnchanged) {
    EXPECT_EQ(GetRegValue(computers, "", HKEY_LOCAL_MACHINE, "Software\\Edge", "Str"), "abc");
    EXPECT_EQ(GetRegValue(computers, "", HKEY_CURRENT_USER, "Software\\Edge", "Str"), "\xC2\xAC");
    EXPECT_EQ(GetRegValue(computers, "", HKEY_LOCAL_MACHINE, "HKLM\\Software\\Edge", "Str"), "\xC2\xAC");
    EXPECT_EQ(GetRegValue(computers, "", 0x80000005u, "Software\\Edge", "Str"), "\xC2\xAC");
}

// HKCR is a merged view in which the user's value hides the machine's value of the same name,
// while a name found on one side still shows. The listing follows the same rule: .qtest gives two
// values, the user's default first and then Extra, so the hidden machine default is not listed a
// second time.
TEST_F(EdgePrefix, ClassesRootMergesUserOverMachine) {
    EXPECT_EQ(GetRegValue(computers, "", 0, "HKCR\\.qtest", ""), "user");
    EXPECT_EQ(GetRegValue(computers, "", 0, "HKCR\\.qtest", "Extra"), "m");  // only the machine has it
    EXPECT_EQ(GetRegValue(computers, "", 0, "HKCR\\CLSID\\{00000003-0000-0000-0000-000000000000}", ""),
              "user three");
    std::vector<std::string> names(10);
    ASSERT_EQ(EnumRegKeys(computers, "", 0, "HKCR\\CLSID", names), 3);
    EXPECT_EQ(names[1], "{00000001-0000-0000-0000-000000000000}");
    EXPECT_EQ(names[2], "{00000002-0000-0000-0000-000000000000}");
    EXPECT_EQ(names[3], "{00000003-0000-0000-0000-000000000000}");
    std::vector<std::string> valueNames(5), data(5);
    ASSERT_EQ(EnumRegValues(computers, "", 0, "HKCR\\.qtest", valueNames, data), 2);
    EXPECT_EQ(data[1], "user\0"s);
    EXPECT_EQ(valueNames[2], "Extra");
}

// Slot 0 is left alone and entries start at 1, so an array of six takes five names of the eight,
// and slot 0 still says "keep". An array without elements has no room and gives 0. A missing key
// and a key without subkeys also give 0, so the count alone cannot tell these cases apart.
TEST_F(EdgePrefix, EnumRegKeysStopsAtTheArrayBound) {
    std::vector<std::string> names(6, "keep");
    ASSERT_EQ(EnumRegKeys(computers, "", 0, "Software\\Eight", names), 5);
    EXPECT_EQ(names[0], "keep");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(names[i], "K" + std::to_string(i));

    std::vector<std::string> all(20);
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "HKLM\\Software\\Eight\\", all), 8);
    EXPECT_EQ(all[8], "K8");
    std::vector<std::string> none;
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "Software\\Eight", none), 0);
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "Software\\Nowhere", all), 0);
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "Software\\Edge\\Sub", all), 0);
}

// Listed data is raw, unlike the text from GetRegValue: terminators stay and a DWORD is its bytes,
// not decimal digits. The return value counts complete entries, so an oversized third value leaves
// a count of 2.
TEST_F(EdgePrefix, EnumRegValuesStopsAtDataThatDoesNotFit) {
    std::vector<std::string> names(10), data(10);
    ASSERT_EQ(EnumRegValues(computers, "", 0, "Software\\BigThird", names, data), 2);
    EXPECT_EQ(names[1], "v1");
    EXPECT_EQ(data[2], "two\0"s);  // raw: the terminator stays

    std::vector<std::string> n2(20), d2(20);
    ASSERT_EQ(EnumRegValues(computers, "", 0, "Software\\Eight\\K3", n2, d2), 1);
    EXPECT_EQ(d2[1], "\x03\0\0\0"s);  // a DWORD's four bytes as characters
    // Long400 holds 401 bytes: the listing ends before it.
    ASSERT_EQ(EnumRegValues(computers, "", 0, "Software\\Edge", n2, d2), 8);
    EXPECT_EQ(n2[8], "Long399");

    std::vector<std::string> small(3), big(10);
    EXPECT_EQ(EnumRegValues(computers, "", 0, "Software\\Edge", small, big), 2);  // the smaller array's bound
    EXPECT_EQ(EnumRegValues(computers, "", 0, "Software\\Nowhere", big, big), 0);
}

// The sixth argument is the text the caller believes is stored; if it differs from the current
// text, the call returns 33 and writes nothing. A missing value compares as empty, so "" as old
// text creates it, and "was" is refused. Empty new text deletes the value, so this call cannot
// store an empty string.
TEST_F(EdgePrefix, PutRegValueOptimisticCheck) {
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Str", "not abc", "new"), 33);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Str"), "abc");

    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge\\", "Str", "abc", "1.1"), 0);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Str"), "1.1");
    // Opening the key directly shows the stored bytes, which GetRegValue would hide: the write
    // must add the terminator itself and leave the type as REG_SZ.
    auto key = computers.named("")->openKey(HKEY_LOCAL_MACHINE, "Software\\Edge");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("Str")->data, "1.1\0"s);
    EXPECT_EQ(key->value("Str")->type, REG_SZ);

    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Str", "1.1", ""), 0);  // erase
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Str"), "?");

    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Sub\\Created", "", "fresh"), 0);
    key = computers.named("")->openKey(HKEY_LOCAL_MACHINE, "Software\\Edge\\Sub");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("Created")->type, REG_SZ);
    EXPECT_EQ(key->value("Created")->data, "fresh\0"s);
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Sub\\Other", "was", "x"), 33);

    // An existing value keeps its own type when rewritten; REG_SZ is what a newly created one
    // gets. Losing REG_EXPAND_SZ here would stop readers from expanding the variable.
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Expand", "%SystemRoot%\\x", "%WINDIR%"), 0);
    key = computers.named("")->openKey(HKEY_LOCAL_MACHINE, "Software\\Edge");
    EXPECT_EQ(key->value("Expand")->type, REG_EXPAND_SZ);
    EXPECT_EQ(key->value("Expand")->data, "%WINDIR%\0"s);
}

// Status 2 means the key is missing, since this call does not create keys, and 234 means the
// present value exceeds the size limit. A status of 0 does not prove a write: binary and
// multi-string values are left as they are, even when the old text is wrong or the new text asks
// for deletion.
TEST_F(EdgePrefix, PutRegValueStatusesAndUntouchedTypes) {
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Nowhere", "Str", "", "x"), 2);
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "\\Str", "", "x"), 2);
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Long400", std::string(400, 'x'), "x"), 234);
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Bin", "anything", "new"), 0);
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Multi", "a\0b\0"s, ""), 0);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Bin"), "\xC3\x81\xC3\xBF\0"s);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Multi"), "a\0b\0"s);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Long400"), "?");
}

// A DWORD takes the number at the start of the text, after blanks, with &H for hexadecimal and &O
// for octal: &O17 is 8 + 7 = 15. Text without a number counts as 0. Negative numbers are stored as
// their 32-bit pattern, so the accepted range reaches beyond either signed or unsigned alone, and
// anything outside it returns 87.
TEST_F(EdgePrefix, PutRegValueDwordNumbers) {
    struct Case {
        std::string text;
        int32_t status;
        std::string stored;  // the value's text afterwards
    };
    const Case cases[] = {
        {"42", 0, "42"},
        {" 7 apples", 0, "7"},
        {"&H10", 0, "16"},
        {"&O17", 0, "15"},
        {"&HFFFFFFFF", 0, "4294967295"},
        {"4294967295", 0, "4294967295"},
        {"-1", 0, "4294967295"},  // the same 32 bits
        {"2.5", 0, "2"},          // halves round to even
        {"3.5", 0, "4"},
        {"abc", 0, "0"},
        {"4294967296", 87, ""},  // does not fit: nothing written
        {"-2147483649", 87, ""},
        {"1e30", 87, ""},
    };
    for (const auto& c : cases) {
        // Each case starts from what the one before it left, so the old text has to be read afresh
        // or the optimistic check would return 33. After a refused number the same text must still
        // be there.
        const std::string before = GetRegValue(computers, "", 0, "Software\\Edge", "Dw1033");
        EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Dw1033", before, c.text), c.status)
            << c.text;
        EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Dw1033"), c.status ? before : c.stored)
            << c.text;
    }
    // The last successful case, "abc", left 0 in the value, so claiming 1033 is now stale. Below,
    // empty text deletes the DWORD, although "abc", which has no number either, stores 0.
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Dw1033", "1033", "5"), 33);
    const std::string now = GetRegValue(computers, "", 0, "Software\\Edge", "Dw1033");
    EXPECT_EQ(PutRegValue(computers, "", 0, "Software\\Edge", "Dw1033", now, ""), 0);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Dw1033"), "?");
}

// SetRegValue compares nothing, creates missing keys along the path and takes the type from the
// caller. It adds no terminator: "text" is stored as four bytes and still reads back whole,
// because there is no NUL to cut.
TEST_F(EdgePrefix, SetRegValueCreatesKeysAndWritesExactBytes) {
    SetRegValue(computers, 0, "HKCU\\Software\\Pellam\\Qorda\\New\\Deeper", "Window", "a\0b\0\0"s,
                REG_MULTI_SZ);
    EXPECT_EQ(GetRegValue(computers, "", 0, "HKCU\\Software\\Pellam\\Qorda\\New\\Deeper", "Window"),
              "a\0b\0"s);
    SetRegValue(computers, HKEY_CURRENT_USER, "Software\\Pellam\\Qorda", "NoTerminator", "text", REG_SZ);
    auto key = computers.named("")->openKey(HKEY_CURRENT_USER, "Software\\Pellam\\Qorda");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->value("NoTerminator")->data, "text");
    EXPECT_EQ(GetRegValue(computers, "", 0, "HKCU\\Software\\Pellam\\Qorda", "NoTerminator"), "text");
    SetRegValue(computers, 0, "Software\\Edge", "Raw", "\xC3\xBF\x01", REG_BINARY);
    key = computers.named("")->openKey(HKEY_LOCAL_MACHINE, "Software\\Edge");
    // The three bytes of UTF-8 text become two stored bytes, U+00FF and U+0001. The check goes to
    // the key because GetRegValue would drop the last byte of binary data.
    EXPECT_EQ(key->value("Raw")->data, "\xFF\x01");
    EXPECT_EQ(key->value("Raw")->type, REG_BINARY);
}

TEST_F(EdgePrefix, EveryCallSeesTheFileAsItIsNow) {
    ASSERT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Str"), "abc");
    // Another program rewrites the file (new size and time) behind the cached computer's back.
    std::string text = test::readFile(prefix + "/system.reg");
    const size_t at = text.find("\"Str\"=\"abc\"");
    ASSERT_NE(at, std::string::npos);
    // 11 is the length of the text searched for. The replacement has 23 characters, so the file
    // grows by 12 bytes and the change shows even if both writes fall within one tick of the
    // file's timestamp.
    text.replace(at, 11, "\"Str\"=\"changed outside\"");
    test::writeFile(prefix + "/system.reg", text);
    EXPECT_EQ(GetRegValue(computers, "", 0, "Software\\Edge", "Str"), "changed outside");
    std::vector<std::string> names(3), data(3);
    EXPECT_EQ(EnumRegValues(computers, "", 0, "Software\\Edge\\Sub", names, data), 2);
}

// An unreachable computer reads as an empty string, distinct from both markers but not from a
// value that is really empty. Writing returns 3, and the listings return 0 as they do for a
// missing key.
TEST(RegistryOps, UnreachableComputer) {
    TempTree temp;
    // Points the user configuration at a fresh folder so that settings on the test machine stay
    // out of the result. It is declared before the Computers object, so the variable is set before
    // that is built and restored after it is gone.
    testing::ScopedEnv config("XDG_CONFIG_HOME", temp.root());
    Computers computers;
    std::vector<std::string> names(5), data(5);
    EXPECT_EQ(GetRegValue(computers, "nosuch", 0, "Software", "x"), "");
    EXPECT_EQ(RowKey(computers, "nosuch", "Software").value("x"), "");
    EXPECT_EQ(PutRegValue(computers, "nosuch", 0, "Software", "x", "", "y"), 3);
    EXPECT_EQ(EnumRegKeys(computers, "nosuch", 0, "Software", names), 0);
    EXPECT_EQ(EnumRegValues(computers, "nosuch", 0, "Software", names, data), 0);
}

// A row key over a real hive opens the subkeys a spec names from its own key: every spec reads as
// GetRegValue reads it, for every service of the control set (subkeys present and missing, names
// trimmed, an absolute spec, a path through the mounted CurrentControlSet).
TEST(RowKey, SubkeysOfAHiveKeyReadAsTheirWholePaths) {
    LocalRegistry local{test::testdata("hives/regipy")};
    Computers& computers = local.computers();
    const std::string services = "HKLM\\SYSTEM\\ControlSet001\\Services";
    std::vector<std::string> names(1);
    // With a limit as the last argument the array grows to hold the names, so it can start with
    // just the unused slot 0. The loop below then runs to names.size().
    ASSERT_GT(EnumRegKeys(computers, "", 0, services, names, 1000), 400);
    const std::string specs[] = {"",
                                 "ImagePath",
                                 "Parameters\\",
                                 "Parameters\\ServiceDll",
                                 "Enum\\Count",
                                 " Parameters \\ServiceDll",
                                 "Nowhere\\X",
                                 "Security\\Security",
                                 "Parameters\\\\ServiceDll",
                                 "\\HKLM\\SYSTEM\\Select\\Current"};
    size_t found = 0;
    for (size_t i = 1; i < names.size(); ++i) {
        for (const std::string& base :
             {services + "\\" + names[i], "HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + names[i]}) {
            RowKey row(computers, "", base);
            for (const std::string& spec : specs) {
                const std::string want = GetRegValue(computers, "", 0, base, spec);
                EXPECT_EQ(row.value(spec), want) << base << " | " << spec;
                found += want != std::string(kMissingKey) && want != "?";
            }
        }
    }
    EXPECT_GT(found, 1000u);  // the specs find values, not only markers
}

// The rows listed under a key and opened from it read as their whole paths read, cell for cell:
// keys of one hive, of a mount inside another (CurrentControlSet), keys with mounts below them
// (HKLM, a hive's root), the merged classes, and the same through a read-only computer.
TEST(ListedKey, RowsReadAsTheirWholePaths) {
    const std::string bases[] = {"HKLM\\SYSTEM\\ControlSet001\\Services",
                                 "SYSTEM\\CurrentControlSet\\Services\\",
                                 "HKLM\\SYSTEM",
                                 "HKLM",
                                 "HKCU",
                                 "HKCU\\Software\\Microsoft",
                                 "HKCR\\CLSID",
                                 "HKLM\\SYSTEM\\Nowhere"};
    const std::string valueTexts[] = {"",
                                      "ImagePath",
                                      "Parameters\\ServiceDll",
                                      "Enum\\Count",
                                      " Parameters \\",
                                      "Nowhere\\X",
                                      "InprocServer32\\",
                                      "Select\\Current",
                                      "\\HKLM\\SYSTEM\\Select\\Current"};
    for (const bool readOnly : {false, true}) {
        // Each pass builds its own registry, so the read-only pass cannot be answered from keys
        // the writable pass had opened.
        LocalRegistry local{test::testdata("hives/regipy")};
        Computers& computers = local.computers();
        computers.setAllReadOnly(readOnly);
        size_t found = 0;
        for (const std::string& base : bases) {
            std::vector<std::string> want(1), names(1);
            const int count = EnumRegKeys(computers, "", 0, base, want, 60);
            ListedKey listed(computers, "", base);
            ASSERT_EQ(listed.subkeys(names, 60), count) << base;
            // The counts already agree, but the two arrays may have grown to different lengths;
            // evening them out makes the comparison one of names.
            names.resize(want.size());
            EXPECT_EQ(names, want) << base;
            for (int i = 1; i <= count; ++i) {
                // By name alone, and by its place in the listing.
                RowKey row(listed, names[i]), placed(listed, names[i], static_cast<size_t>(i));
                // The name is joined with a backslash even if the base already ends in one, so
                // rows under "SYSTEM\CurrentControlSet\Services\" have a doubled separator in
                // their path, and reads must ignore the empty component.
                EXPECT_EQ(row.keyPath(), base + "\\" + names[i]);
                for (const std::string& text : valueTexts) {
                    const std::string value = GetRegValue(computers, "", 0, row.keyPath(), text);
                    EXPECT_EQ(row.value(text), value) << base << " | " << names[i] << " | " << text;
                    EXPECT_EQ(placed.value(text), value) << base << " | " << names[i] << " | " << text;
                    found += value != std::string(kMissingKey) && value != "?";
                }
            }
        }
        EXPECT_GT(found, 200u);  // the cells find values, not only markers
    }
}

// A listed key is opened again in each read batch: a hive replaced between two batches is listed
// and read as it is now, not through the key of the file it replaced, and rows opened by their
// place in a listing of the old file are found by their names in the new one.
TEST(ListedKey, FollowsAHiveReplacedBetweenBatches) {
    TempTree temp;
    const std::string folder = temp.copy(test::testdata("hives/regipy"), "hives");
    LocalRegistry local{folder};
    Computers& computers = local.computers();
    const std::string services = "HKLM\\SYSTEM\\ControlSet001\\Services";
    ListedKey listed(computers, "", services);
    std::vector<std::string> names(1);
    // The batch lasts for one call of the lambda, so replacing the file between calls falls
    // between batches. The names live outside it: with list false, the rows are opened from the
    // previous listing's names and positions, which may no longer match the file.
    auto readAll = [&](bool list) {
        ReadBatch batch;
        const int count = list ? listed.subkeys(names, 40) : static_cast<int>(names.size()) - 1;
        std::vector<std::string> cells;
        for (int i = 1; i <= count; ++i) {
            RowKey row(listed, names[i], static_cast<size_t>(i));
            cells.push_back(names[i] + "=" + row.value("ImagePath"));
            EXPECT_EQ(cells.back(),
                      names[i] + "=" + GetRegValue(computers, "", 0, row.keyPath(), "ImagePath"));
        }
        return cells;
    };
    const auto before = readAll(true);
    ASSERT_FALSE(before.empty());
    // The target exists, and copy_file reports an error for that unless told to overwrite. This is
    // why the test needs its own copy of the hives.
    std::filesystem::copy_file(test::testdata("hives/aiowinreg-nt4/SYSTEM"), folder + "/SYSTEM",
                               std::filesystem::copy_options::overwrite_existing);
    // This must come before the next listing, which would refresh the names and positions and
    // leave nothing stale to test.
    readAll(false);  // the old listing's names, each checked against its whole path in the new file
    const auto after = readAll(true);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after, before);
}

// Real data: the prefix that Wine's installer wrote two packages into.
class PrefixA : public ::testing::Test {
  protected:
    // The prefix is opened where it lies, without the copy that EdgePrefix makes, so tests on this
    // fixture must not write.
    LocalRegistry local{test::testdata("wine/prefix-a")};
    Computers& computers = local.computers();
};

TEST_F(PrefixA, InstalledProductsAndClasses) {
    const std::string harbor =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";
    EXPECT_EQ(GetRegValue(computers, "", 0, harbor, "DisplayName"), "Harbor Tools");
    EXPECT_EQ(GetRegValue(computers, "", 0, harbor, "DisplayVersion"), "2.4.1");
    EXPECT_EQ(GetRegValue(computers, "", 0, harbor, "Language"), "1033");
    EXPECT_EQ(GetRegValue(computers, "", 0, harbor, "UninstallString"),
              "MsiExec.exe /I{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}");
    EXPECT_EQ(GetRegValue(computers, "", 0,
                          "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                          "{6F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}",
                          "DisplayName"),
              "Quill Editor");
    EXPECT_EQ(
        GetRegValue(computers, "", 0, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"),
        "6.1");
    EXPECT_EQ(GetRegValue(computers, "", 0, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                          "CurrentBuildNumber"),
              "7601");
    // The key "x" does not exist and does not matter, because the leading backslash makes the spec
    // absolute. The closing backslash asks for the default value of InprocServer32.
    EXPECT_EQ(GetRegValue(computers, "", 0, "x",
                          "\\HKCR\\CLSID\\{0000002F-0000-0000-C000-000000000046}\\InprocServer32\\"),
              "C:\\windows\\system32\\oleaut32.dll");

    // 594 classes have a section of their own in system.reg, as does CLSID\CLSID; 7 more exist
    // only as the parents of deeper sections.
    std::vector<std::string> names(1000);
    // The sum is 594 + 1 + 7 = 602, so keys that exist just as parents must be listed like the
    // others. The array has room for 999, so the bound does not shape the count.
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "software\\classes\\clsid", names), 602);
    std::vector<std::string> merged(1000);
    EXPECT_EQ(EnumRegKeys(computers, "", 0, "HKCR\\CLSID", merged), 602);
    // Equal vectors mean the user side adds no classes and the merge keeps the machine's order.
    // The comparison covers the unused slots as well, which both calls must leave empty.
    EXPECT_EQ(merged, names);
}

}  // namespace
}  // namespace qorda
