#include "platform/registry/wine_reg_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_parse.h"
#include "platform/registry/wine_reg_write.h"
#include "support/wine_index_check.h"

namespace qorda::winereg {
namespace {

using namespace std::string_literals;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool sameProblem(const Problem& a, const Problem& b) {
    return a.line == b.line && a.what == b.what;
}

// The index of text against the tree the parser makes of it: the same keys by their paths, in
// the same order, with the same links and values; the problems it knows are the parser's, in its
// order, and once every line is read they are all of them.
void expectSameAsParsed(const std::string& text, const std::string& what) {
    const ParseResult parsed = parseWineRegistry(text);
    WineRegIndex index(text);
    ASSERT_EQ(index.isRegistry(), parsed.isRegistry) << what;
    if (!parsed.isRegistry) return;
    EXPECT_EQ(index.relativeTo(), parsed.tree.relativeTo()) << what;
    auto knownProblemsAreTheParsers = [&] {
        const auto& known = index.problems();
        EXPECT_TRUE(std::includes(parsed.problems.begin(), parsed.problems.end(), known.begin(), known.end(),
                                  [](const Problem& a, const Problem& b) { return a.line < b.line; }))
            << what;
        for (const Problem& p : known)
            EXPECT_TRUE(std::any_of(parsed.problems.begin(), parsed.problems.end(),
                                    [&](const Problem& q) { return sameProblem(p, q); }))
                << what << ": line " << p.line << " " << p.what;
    };
    knownProblemsAreTheParsers();
    ASSERT_EQ(test::wineIndexDiffers(index, parsed.tree), "") << what;
    knownProblemsAreTheParsers();
    index.checkEveryLine();
    ASSERT_EQ(index.problems().size(), parsed.problems.size()) << what;
    for (size_t i = 0; i < parsed.problems.size(); ++i)
        EXPECT_TRUE(sameProblem(index.problems()[i], parsed.problems[i]))
            << what << ": line " << index.problems()[i].line << " " << index.problems()[i].what
            << ", parsed line " << parsed.problems[i].line << " " << parsed.problems[i].what;
    // Every line read, a second index made key by key from the list of subkeys knows them all.
    WineRegIndex listed(text);
    listed.checkEveryLine();
    EXPECT_EQ(listed.keyCount(), parsed.tree.keyCount()) << what;
}

TEST(WineRegIndex, AgreesWithTheParserOnRealFiles) {
    for (const char* file :
         {QORDA_TESTDATA "/wine/prefix-a/system.reg", QORDA_TESTDATA "/wine/prefix-a/user.reg",
          QORDA_TESTDATA "/wine/prefix-a/userdef.reg", QORDA_FIXTURES "/winereg/escapes.reg",
          QORDA_FIXTURES "/winereg/links.reg", QORDA_DEMO_DIR "/system.reg"}) {
        const std::string text = slurp(file);
        ASSERT_FALSE(text.empty()) << file;
        expectSameAsParsed(text, file);
    }
}

std::string hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

const std::string kHead = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";

// Lines that look like key lines but are not, and the reverse; each text is read alike by the
// index and the parser (which the Wine tests hold to Wine's own reading).
TEST(WineRegIndex, KeyLinesAreTakenAsTheParserTakesThem) {
    const std::string cases[] = {
        // A key line inside a quoted value that a line break cuts: the value is malformed and
        // the key line is one.
        "[A] 0\n\"v\"=\"text\n[B] 0\n\"w\"=dword:1\n",
        // Escaped, it stays in the value.
        "[A] 0\n\"v\"=\"x\\n[B] 0\"\n\"[C] 0\"=\"y\"\n",
        // Hex data continued after a backslash takes the next line, whatever it holds.
        "[A] 0\n\"h\"=hex:01,02,\\\n[B] 0\n\"w\"=dword:1\n",
        "[A] 0\n\"h\"=hex(7):01,\\ trailing words\n  02,\\\n#link\n[C] 0\n",
        "[A] 0\n@=hex:01,\\\n\n[B] 0\n",         // continued by an empty line
        "[A] 0\n\"h\"=hex:1ff,\\\n[B] 0\n",      // malformed: nothing continues
        "[A] 0\n\"h\"=hex: 01,\\\n[B] 0\n",      // malformed too
        "[A] 0\n\"a\\\"b\"=hex:01,\\\n[B] 0\n",  // an escaped quote in the name
        "[A] 0\n\"a\\\"=hex:01,\\\n[B] 0\n",     // a name that never ends
        "[A] 0\n\"h\"=hex:01,\\",                // continued past the end
        "\"outside\"=hex:01,\\\n[B] 0\n",        // no key yet: nothing continues
        // Names taken as they stand next to names with escapes: an escaped "]", separators
        // doubled, last and first, a backslash that is no separator, a spelling again.
        "[A\\\\B\\]C] 0\n[A\\\\B\\\\\\\\D] 0\n[A\\\\] 0\n[\\\\A\\\\E] 0\n[A\\x\\\\F] 0\n[A\\\\b\\\\D] 0\n",
        "[A\\\\B\\\\\\\\C] 0\n[a\\\\b\\\\D] 0\n[A\\\\B] 0\n[A\\\\Bc] 0\n[A\\\\x42\\\\C] 0\n[] "
        "0\n@=\"root\"\n",
        "[A\\\\B] 0\n\"v\"=\"1\"\n[A\\\\B] 0\n\"w\"=\"2\"\n[A\\\\B] 1\n",  // one key line again, and again
        "[A] 0\n\"v\"=\"1\"\n[bad\n\"w\"=\"lost\"\n[a] 0\n\"V\"=\"2\"\n#link\n",
        "[A] 0\n\"v\"=\"x\0[B] 0\"\n\0[C] 0\n\r\n  [D] 1\r\n\"w\"=\"y\"\r\n"s,
        // Lines that cannot be read, reported alike.
        "garbage\n[A] "
        "0\n#class=\"ok\"\n#class=\"open\n#class=x\n\"n\"=str(2):\"open\n\"n\"=what\n@=dword:zz\n"
        "\"x\"=hex:01,\\\n  02,\0\\\n  zz\n@=hex:01,\\\n",
        "[A] 0\n@=\"cut"s,
        // Files in wineserver's order with plain names, whose keys are found from their key lines:
        // a key line in a value, blanks before "[", a continued line that looks like a key line,
        // lines with backslashes before a key line, one key in two spellings, line ends of
        // "\r\n", names that sort by their folded letters (a key before its subkeys, "_" before
        // "a", a blank before a letter, a name before the longer one), a cut-off end.
        "[A] 0\n\"v\"=\"x\n[B] 0\"\n\"w\"=\"[B] 0\"\n  \t[B] 0\n\"h\"=hex:01,\\\n[C] "
        "0\n\"p\"=\"C:\\\\x\"\n[D] 0\n",
        "[A\\\\b] 0\n\"v\"=\"1\"\r\n\r\n[a\\\\B] 0\r\n\"v\"=\"2\"\r\n[A\\\\b\\\\c] "
        "0\r\n#link\r\n[A\\\\b\\\\C] 0\n",
        "[A] 0\n[A\\\\_] 0\n[A\\\\a] 0\n[A\\\\a\\\\x] 0\n[A\\\\a b] 0\n[A\\\\ab] 0\n[A\\\\Z] 0\n[A B] "
        "0\n[AB] 0\n@=\"v\"",
        // The same names out of order, or not plain from some line on: the whole tree is built.
        "[A\\\\a] 0\n[A\\\\_] 0\n[A] 0\n[AB] 0\n[A B] 0\n",
        "[A\\\\B] 0\n[A] 0\n",
        "[A] 0\n[B] 0\n[B\\\\\\\\C] 0\n[C\\x] 0\n[D\xc3\xa9] 0\n",
    };
    for (const std::string& c : cases) expectSameAsParsed(kHead + c, c);
}

TEST(WineRegIndex, NamesAreCheckedWhereverTheyStandInALongLine) {
    // What makes a name not plain, at every place in a path longer than the checks' steps of
    // sixteen bytes, in a line of its own or after one it shares its start with.
    const std::string faults[] = {"\\\\", "\\", "\\\\\\", "\\\\]", "\xc3\xa9", "]", "\\x41"};
    for (int at = 1; at < 40; ++at) {
        for (const std::string& fault : faults) {
            const std::string path =
                std::string(static_cast<size_t>(at), 'a') + fault + "bcdefghijklmnopqrstuvw";
            for (const std::string& before :
                 {std::string(), "[" + std::string(static_cast<size_t>(at), 'a') + "] 0\n"}) {
                const std::string c = before + "[" + path + "] 0\n@=\"v\"\n[z] 0\n";
                expectSameAsParsed(kHead + c, c);
            }
        }
    }
}

TEST(WineRegIndex, ALookupMakesOnlyTheKeysOnItsWay) {
    std::string text = kHead;
    for (int i = 0; i < 2000; ++i) text += "[Big\\\\Key" + hex(i) + "] 0\n\"Value\"=dword:" + hex(i) + "\n\n";
    WineRegIndex index(text);
    const KeyId big = index.findSubkey(kRootKey, u"BIG");
    const KeyId key = index.findSubkey(big, u"key000004d2");
    ASSERT_NE(key, kNoKey);
    EXPECT_EQ(index.findValue(key, u"value")->data, "\xd2\x04\0\0"s);
    EXPECT_EQ(index.findSubkey(big, u"Key00000fff"), kNoKey);
    EXPECT_EQ(index.keyCount(), 3u);
    // Listed later, the key found keeps its id.
    ASSERT_EQ(index.subkeys(big).size(), 2000u);
    EXPECT_EQ(index.subkeys(big)[1234], key);
    EXPECT_EQ(index.keyCount(), 2002u);
}

TEST(WineRegIndex, LongLinesAndManySpellingsOfOneKey) {
    // Lines of 10 MB: a string, hex data over two lines, a key name.
    std::string longKey = "[Long] 0\n\"s\"=\"" + std::string(10 << 20, 'x') + "\"\n\"h\"=hex:";
    for (int i = 0; i < (10 << 20) / 3; ++i) longKey += "ab,";
    longKey += "\\\n  cd\n";
    const std::string longName = "[" + std::string(10 << 20, 'K') + "] 0\n@=\"named\"\n";
    // 100,000 key lines of one name in different cases, each setting values.
    std::string spellings;
    std::string spelled = "software";
    for (int i = 0; i < 100000; ++i) {
        for (int b = 0; b < 8; ++b)
            spelled[b] = static_cast<char>((i >> b & 1) ? toupper("software"[b]) : "software"[b]);
        spellings += "[" + spelled + "\\\\Same] 0\n\"v" + std::to_string(i % 7) + "\"=dword:" + hex(i) + "\n";
    }
    // In wineserver's order, and not.
    for (const std::string& text :
         {kHead + longName + longKey + spellings, kHead + longKey + longName + spellings}) {
        expectSameAsParsed(text, "long lines and spellings");
        WineRegIndex index(text);
        const KeyId software = index.findSubkey(kRootKey, u"SOFTWARE");
        ASSERT_NE(software, kNoKey);
        EXPECT_EQ(index.subkeys(kRootKey).size(), 3u);
        EXPECT_EQ(index.name(software), u"software");  // the first spelling stays
        const KeyId same = index.findSubkey(software, u"same");
        ASSERT_EQ(index.values(same).size(), 7u);
        EXPECT_EQ(index.findValue(same, u"V6")->data, "\x9a\x86\x01\x00"s);  // 99994, the last line of v6
        const KeyId longId = index.findSubkey(kRootKey, u"Long");
        EXPECT_EQ(index.findValue(longId, u"h")->data.size(), size_t{(10 << 20) / 3 + 1});
        EXPECT_EQ(index.findValue(longId, u"s")->data.size(), size_t{(10 << 20) + 1} * 2);
    }
}

TEST(WineRegIndex, AfterAWriteTheKeysKeepTheirIds) {
    ParseResult parsed = parseWineRegistry(slurp(QORDA_FIXTURES "/winereg/escapes.reg"));
    ASSERT_TRUE(parsed.isRegistry);
    Tree& t = parsed.tree;
    const KeyId types = t.findSubkey(kRootKey, u"Types");
    const KeyId added = t.addSubkey(types, u"Added", 5, 0, false);
    t.setValue(added, {u"n", 4, "\x05\0\0\0"s});
    std::vector<Section> sections;
    std::string written = writeWineRegistry(t, &sections);
    WineRegIndex index(t, written, sections);
    ASSERT_EQ(index.keyCount(), t.keyCount());
    for (KeyId id = 0; id < t.keyCount(); ++id) {
        EXPECT_EQ(index.name(id), std::u16string_view(t.key(id).name));
        EXPECT_EQ(index.subkeys(id), t.key(id).subkeys);
        ASSERT_EQ(index.values(id).size(), t.key(id).values.size());
        for (size_t i = 0; i < index.values(id).size(); ++i)
            EXPECT_EQ(index.values(id)[i].data, t.key(id).values[i].data);
    }
    EXPECT_EQ(index.findValue(added, u"N")->data, "\x05\0\0\0"s);
}

}  // namespace
}  // namespace qorda::winereg
