#include "platform/registry/wine_reg_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text/text_helpers.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::readFile;
using test::writeFile;

const std::string kPrefixA = QORDA_TESTDATA "/wine/prefix-a";
const std::string kHarbor =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";

// A folder of its own for each test, removed afterwards.
class WineRegStoreFiles : public ::testing::Test {
  protected:
    fs::path copyOf(const std::string& from, const std::string& name) { return tree_.copy(from, name); }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const test::TempTree tree_{"winereg"};
    const fs::path dir_ = tree_.root();
};

std::string text(RegistryStore& s, std::string_view key, std::string_view name) {
    const auto k = s.openKey(key);
    if (!k) return "<no key>";
    const auto v = s.value(*k, name);
    return v ? v->data : "<no value>";
}

TEST(WineRegStore, ReadsPrefixA) {
    WineRegStore s(kPrefixA + "/system.reg");
    ASSERT_TRUE(s.readable()) << s.problem();
    const auto harbor = s.openKey(kHarbor);
    ASSERT_TRUE(harbor);
    EXPECT_EQ(s.value(*harbor, "DisplayName")->data, "Harbor Tools\0"s);
    EXPECT_EQ(s.value(*harbor, "displayversion")->data, "2.4.1\0"s);  // letter case ignored
    const auto version = s.value(*harbor, "Version");
    EXPECT_EQ(version->type, REG_DWORD);
    EXPECT_EQ(version->data, "\x01\x00\x04\x02"s);
    const auto modify = s.value(*harbor, "ModifyPath");
    EXPECT_EQ(modify->type, REG_EXPAND_SZ);
    EXPECT_EQ(modify->data, "MsiExec.exe /I{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}\0"s);
    EXPECT_FALSE(s.value(*harbor, "NoSuchValue"));

    // Values in the file's order, which is Wine's.
    const auto values = s.values(*harbor);
    ASSERT_EQ(values.size(), 23u);
    EXPECT_EQ(values.front().name, "AuthorizedCDFPrefix");
    EXPECT_EQ(values[16].name, "UninstallString");
    EXPECT_EQ(values[17].name, "URLInfoAbout");

    EXPECT_EQ(text(s,
                   "SOFTWARE\\WOW6432NODE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                   "{6F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}",
                   "DisplayName"),
              "Quill Editor\0"s);
    EXPECT_EQ(text(s, "\\Software\\\\Microsoft\\Windows NT\\CurrentVersion\\", "CurrentVersion"), "6.1\0"s);

    const auto clsid = s.openKey("software\\classes\\clsid");
    ASSERT_TRUE(clsid);
    const auto classes = s.subkeyNames(*clsid);
    EXPECT_EQ(classes.size(), 602u);  // counted in the file: 601 classes and a key named CLSID
    EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end(), LessNoCase()));
    EXPECT_FALSE(s.openKey("Software\\Classes\\CLSID\\{no-such-class}"));
}

TEST(WineRegStore, FollowsLinksAsWineDoes) {
    // prefix-a's Software\Wow6432Node\Classes links to Software\Classes\Wow6432Node, whose AppId
    // links to Software\Classes\AppId: two links on one path.
    WineRegStore a(kPrefixA + "/system.reg");
    const auto viaLinks = a.openKey("Software\\Wow6432Node\\Classes\\AppId");
    const auto direct = a.openKey("Software\\Classes\\AppId");
    ASSERT_TRUE(viaLinks && direct);
    EXPECT_EQ(*viaLinks, *direct);
    EXPECT_FALSE(a.subkeyNames(*direct).empty());

    WineRegStore s(QORDA_FIXTURES "/winereg/links.reg");
    ASSERT_TRUE(s.readable());
    EXPECT_EQ(text(s, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName"),
              "HARBOR\0"s);
    EXPECT_EQ(text(s, "Software\\Wow6432Node\\Classes\\AppId\\{0001}", ""), "App one\0"s);
    // The link key is listed under its own name.
    const auto system = s.openKey("System");
    EXPECT_EQ(s.subkeyNames(*system),
              (std::vector<std::string>{"ControlSet001", "CurrentControlSet", "Loop", "Outside"}));
    EXPECT_FALSE(s.openKey("System\\Loop"));     // a link to itself
    EXPECT_FALSE(s.openKey("System\\Outside"));  // a target in another file
}

TEST(WineRegStore, ListedSubkeysOpenAsTheirPathsDo) {
    WineRegStore s(QORDA_FIXTURES "/winereg/links.reg");
    const auto system = s.openKey("System");
    ASSERT_TRUE(system);
    std::vector<RegistryStore::KeyHandle> handles;
    const std::vector<std::string> names = s.listSubkeys(*system, SIZE_MAX, handles);
    ASSERT_EQ(names, s.subkeyNames(*system));
    ASSERT_EQ(handles.size(), names.size());
    EXPECT_EQ(s.firstSubkeyNames(*system, 2),
              (std::vector<std::string>{"ControlSet001", "CurrentControlSet"}));
    for (size_t i = 0; i < names.size(); ++i) {
        // By the listing's handle, from the key, from the root: the same key, a link followed.
        const auto fromRoot = s.openKey("System\\" + names[i]);
        std::optional<RegistryStore::KeyHandle> fromKey;
        ASSERT_TRUE(s.openSubkey(*system, names[i], fromKey));
        EXPECT_EQ(fromKey, fromRoot) << names[i];
        RegistryStore::KeyHandle listed = 0;
        if (s.listedSubkey(*system, handles[i], names[i], listed))
            EXPECT_EQ(listed, fromRoot) << names[i];
        else
            EXPECT_FALSE(fromRoot) << names[i];  // the link to itself, the target in another file
        EXPECT_FALSE(s.listedSubkey(*system, handles[i], names[i] + "x", listed));
    }
    std::optional<RegistryStore::KeyHandle> deep;
    ASSERT_TRUE(s.openSubkey(*system, "CURRENTCONTROLSET\\Control\\ComputerName\\ComputerName", deep));
    EXPECT_EQ(deep, s.openKey("System\\ControlSet001\\Control\\ComputerName\\ComputerName"));
    EXPECT_TRUE(deep);
}

TEST(WineRegStore, NamesOutsideAsciiAreUtf8) {
    WineRegStore s(kPrefixA + "/user.reg");
    const auto intl = s.openKey("Control Panel\\International");
    ASSERT_TRUE(intl);
    const std::string globes = "\U0001F30E\U0001F30F\U0001F30D";
    const auto subs = s.subkeyNames(*intl);
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(subs.back(), globes);  // surrogates sort after every ASCII name
    EXPECT_EQ(text(s, "Control Panel\\International\\" + globes, "Currencies"), "USD\0"s);

    WineRegStore f(QORDA_FIXTURES "/winereg/escapes.reg");
    EXPECT_EQ(text(f, "NAMES\\NON-ASCII \u00c9T\u00c9", "\u00c9A"), "caf\u00e9 \U0001F30D\0"s);
    // A lone surrogate in a name still opens by the name it is listed under.
    const auto names = f.openKey("Names");
    const auto listed = f.subkeyNames(*names);
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(text(f, "Names\\" + listed.back(), "lone"), "\xed\xa0\x80x\xed\xb0\x80\0"s);
}

TEST_F(WineRegStoreFiles, EditsAreSavedAndReadBack) {
    const fs::path file = copyOf(kPrefixA + "/system.reg", "system.reg");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        WineRegStore s(file.string());
        ASSERT_TRUE(s.writable()) << s.problem();
        const auto harbor = s.openKey(kHarbor);
        ASSERT_TRUE(harbor);
        EXPECT_EQ(s.setValue(*harbor, {"DisplayName", REG_SZ, "Harbor Tools \u00e9dition \U0001F30D\0"s}), 0);
        EXPECT_EQ(s.setValue(*harbor, {"NoModify", REG_DWORD, "\x01\0\0\0"s}), 0);
        EXPECT_EQ(s.deleteValue(*harbor, "comments"), 0);
        EXPECT_EQ(s.deleteValue(*harbor, "Comments"), kErrorFileNotFound);
        RegistryStore::KeyHandle created = 0;
        EXPECT_EQ(s.createKey("Software\\Qorda Test\\Sub", created), 0);
        EXPECT_EQ(s.setValue(created, {"", REG_MULTI_SZ, "a\0b\0\0"s}), 0);
        RegistryStore::KeyHandle again = 0;
        EXPECT_EQ(s.createKey("SOFTWARE\\qorda test\\sub", again), 0);  // exists: opened
        EXPECT_EQ(again, created);
        // Through a link: the key lands at the link's target.
        EXPECT_EQ(s.createKey("Software\\Wow6432Node\\Classes\\QordaClass", created), 0);
        EXPECT_EQ(s.createKey("Software\\" + std::string(256, 'k'), created), kErrorInvalidParameter);
        EXPECT_EQ(s.createKey("Software\\Odd ]\"=[ \u00e9", created), 0);
        EXPECT_EQ(s.setValue(created, {"a \"b\" = [c] \\", REG_SZ, "\"\\\0"s}), 0);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"system.reg"});  // no temporary file left
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string saved = readFile(file);
    EXPECT_NE(saved.find("\"DisplayName\"=\"Harbor Tools \\x00e9"
                         "dition \\xd83c\\xdf0d\"\n"),
              std::string::npos);
    EXPECT_NE(saved.find("[Software\\\\Qorda Test\\\\Sub] "), std::string::npos);
    EXPECT_NE(saved.find("@=str(7):\"a\\0b\\0\"\n"), std::string::npos);
    EXPECT_NE(saved.find("[Software\\\\Classes\\\\Wow6432Node\\\\QordaClass] "), std::string::npos);

    WineRegStore r(file.string());
    ASSERT_TRUE(r.writable()) << r.problem();  // the saved file reads without a problem
    EXPECT_EQ(text(r, kHarbor, "DisplayName"), "Harbor Tools \u00e9dition \U0001F30D\0"s);
    EXPECT_EQ(text(r, kHarbor, "NoModify"), "\x01\0\0\0"s);
    EXPECT_EQ(text(r, kHarbor, "Comments"), "<no value>");
    EXPECT_EQ(text(r, kHarbor, "Publisher"), "Harbor Labs\0"s);
    EXPECT_EQ(text(r, "Software\\Qorda Test\\Sub", "@"),
              "<no value>");  // "@" is the layer's, not the store's
    EXPECT_EQ(text(r, "Software\\Qorda Test\\Sub", ""), "a\0b\0\0"s);
    EXPECT_TRUE(r.openKey("Software\\Classes\\Wow6432Node\\QordaClass"));
    EXPECT_EQ(text(r, "Software\\ODD ]\"=[ \u00c9", "A \"B\" = [C] \\"), "\"\\\0"s);

    // Everything not edited is written as it was: only the edited sections differ.
    const std::string original = readFile(kPrefixA + "/system.reg");
    const size_t firstDiff =
        std::mismatch(original.begin(), original.end(), saved.begin()).first - original.begin();
    EXPECT_GT(firstDiff, original.find("[Software\\\\Classes\\\\Wow6432Node"));
}

TEST_F(WineRegStoreFiles, WritesThroughALinkToTheFileItNames) {
    const fs::path real = copyOf(QORDA_FIXTURES "/winereg/links.reg", "prefix-files/system.reg");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir_ / "system.reg";
    fs::create_symlink("prefix-files/system.reg", link);
    {
        WineRegStore s(link.string());
        const auto key = s.openKey("System\\ControlSet001\\Control\\ComputerName\\ComputerName");
        ASSERT_TRUE(key);
        EXPECT_EQ(s.setValue(*key, {"ComputerName", REG_SZ, "LINKED\0"s}), kErrorSuccess);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "prefix-files/system.reg");
    EXPECT_NE(readFile(real).find("\"ComputerName\"=\"LINKED\""), std::string::npos);
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "prefix-files"), fs::directory_iterator()), 1);
}

TEST_F(WineRegStoreFiles, SeesChangesMadeByOthers) {
    const fs::path file = copyOf(QORDA_FIXTURES "/winereg/links.reg", "system.reg");
    WineRegStore s(file.string());
    const auto before = s.openKey("System");
    ASSERT_TRUE(before);
    // Same size, same second: only the nanoseconds of the time tell.
    std::string t = readFile(file);
    ReplaceFirst(t, "\"HARBOR\"", "\"QUAYSD\"");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    writeFile(file, t);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    s.refresh();
    EXPECT_EQ(text(s, "System\\ControlSet001\\Control\\ComputerName\\ComputerName", "ComputerName"),
              "QUAYSD\0"s);
    EXPECT_TRUE(s.subkeyNames(*before).empty());  // handles from before the reload are void

    // A change between a read and a write is not overwritten.
    const auto key = s.openKey("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName");
    ReplaceFirst(t, "\"QUAYSD\"", "\"OTHERS\"");
    writeFile(file, t + "\n");
    EXPECT_EQ(s.setValue(*key, {"ComputerName", REG_SZ, "MINE\0"s}), kErrorLockViolation);
    EXPECT_EQ(readFile(file), t + "\n");
}

TEST_F(WineRegStoreFiles, AFileThatShrinksOrGrowsInPlaceIsReadAgain) {
    const fs::path file = dir_ / "system.reg";
    // Names out of wineserver's order ("K10" before "K2") and in it ("K0010" after "K0002"): the
    // file is indexed whole, or by its key lines.
    for (const int digits : {0, 4}) {
        auto name = [&](int i) {
            const std::string n = std::to_string(i);
            return "K" +
                   std::string(static_cast<size_t>(std::max(0, digits - static_cast<int>(n.size()))), '0') +
                   n;
        };
        std::string big = "WINE REGISTRY Version 2\n";
        for (int i = 0; i < 3000; ++i) big += "\n[" + name(i) + "] 0\n\"v\"=\"" + std::to_string(i) + "\"\n";
        writeFile(file, big);
        WineRegStore s(file.string());
        const auto last = s.openKey(name(2999));
        ASSERT_TRUE(last);
        // Cut to a tenth in place (same file, same inode): the values not read yet come from what
        // was indexed, never from beyond the file's new end, and the next refresh reads it again.
        const std::string small = big.substr(0, big.find("\n[" + name(300) + "]") + 1);
        writeFile(file, small);
        EXPECT_EQ(s.value(*last, "v")->data, "2999\0"s);
        s.refresh();
        EXPECT_FALSE(s.openKey(name(2999)));
        EXPECT_EQ(text(s, name(299), "v"), "299\0"s);
        // Grown again: the new keys are there.
        writeFile(file, small + "\n[Grown] 0\n\"v\"=\"yes\"\n");
        s.refresh();
        EXPECT_EQ(text(s, "grown", "V"), "yes\0"s);
        EXPECT_EQ(s.subkeyNames(*s.openKey("")).size(), 301u);
        // Cut in place before a key's lines were read: they are past the file's end, which reads
        // as nothing (no fault); the store reads the file again at once.
        writeFile(file, big);
        WineRegStore again(file.string());
        writeFile(file, small);
        EXPECT_FALSE(again.openKey(name(2999)));
        EXPECT_EQ(text(again, name(299), "v"), "299\0"s);
        EXPECT_EQ(again.subkeyNames(*again.openKey("")).size(), 300u);
    }
}

// Wine keeps the server's lock file in /tmp/.wine-<uid>/server-<dev>-<ino>/ for the prefix.
class FakeWineserver {
  public:
    explicit FakeWineserver(const fs::path& prefix) {
        struct stat st {};
        ::stat(prefix.c_str(), &st);
        root_ = fs::path("/tmp") / (".wine-" + std::to_string(::getuid()));
        createdRoot_ = !fs::exists(root_);
        if (createdRoot_) ::mkdir(root_.c_str(), 0700);
        std::ostringstream name;
        name << "server-" << std::hex << st.st_dev << "-" << st.st_ino;
        dir_ = root_ / name.str();
        fs::create_directories(dir_);
        // An open-file-description lock conflicts with the store's F_GETLK even in this process,
        // just as the real server's lock does from its own.
        fd_ = ::open((dir_ / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        locked_ = ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~FakeWineserver() {
        if (fd_ >= 0) ::close(fd_);
        fs::remove_all(dir_);
        if (createdRoot_) fs::remove(root_);
    }
    bool locked() const { return locked_; }
    void stop() {
        ::close(fd_);
        fd_ = -1;
    }

  private:
    fs::path root_, dir_;
    bool createdRoot_ = false;
    int fd_ = -1;
    bool locked_ = false;
};

TEST_F(WineRegStoreFiles, RefusesWritesWhileWineserverRuns) {
    const fs::path file = copyOf(QORDA_FIXTURES "/winereg/links.reg", "system.reg");
    const std::string original = readFile(file);
    WineRegStore s(file.string());
    EXPECT_FALSE(wineserverRunning(dir_.string()));
    {
        FakeWineserver server(dir_);
        ASSERT_TRUE(server.locked());
        EXPECT_TRUE(wineserverRunning(dir_.string()));
        EXPECT_FALSE(s.writable());
        EXPECT_NE(s.problem().find("close the Wine programs of this prefix first"), std::string::npos);
        EXPECT_NE(s.problem().find(file.string()), std::string::npos);
        const auto key = s.openKey("System\\ControlSet001\\Control\\ComputerName\\ComputerName");
        EXPECT_EQ(s.setValue(*key, {"ComputerName", REG_SZ, "X\0"s}), kErrorAccessDenied);
        EXPECT_EQ(s.deleteValue(*key, "ComputerName"), kErrorAccessDenied);
        RegistryStore::KeyHandle k = 0;
        EXPECT_EQ(s.createKey("System\\New", k), kErrorAccessDenied);
        EXPECT_EQ(s.createKey("System\\ControlSet001", k), 0);  // opening what exists writes nothing
        EXPECT_TRUE(s.readable());
        EXPECT_EQ(text(s, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName"),
                  "HARBOR\0"s);
        server.stop();  // the lock file stays, but nobody holds it
        EXPECT_TRUE(s.writable()) << s.problem();
    }
    EXPECT_EQ(readFile(file), original);
}

TEST_F(WineRegStoreFiles, AKeysBadLinesAreNamedOnceReadAndAlwaysRefuseWrites) {
    const fs::path file = dir_ / "system.reg";
    const std::string content = "WINE REGISTRY Version 2\n\n[A] 0\n\"v\"=\"1\"\n\n[B] 0\n\"w\"=what\n";
    writeFile(file, content);
    WineRegStore s(file.string());
    EXPECT_EQ(s.problem(), "");  // B's lines are not read yet
    EXPECT_EQ(text(s, "A", "v"), "1\0"s);
    EXPECT_EQ(s.problem(), "");
    const auto b = s.openKey("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(s.value(*b, "w")->type, REG_NONE);
    EXPECT_EQ(s.problem(),
              file.string() +
                  ": line 7 holds a malformed value; changes are refused, since saving would drop "
                  "what could not be read");
    // A write reads every line first, whether the damaged key was read or not.
    WineRegStore fresh(file.string());
    EXPECT_FALSE(fresh.writable());
    EXPECT_EQ(fresh.setValue(*fresh.openKey("A"), {"v", REG_SZ, "2\0"s}), kErrorAccessDenied);
    EXPECT_NE(fresh.problem().find("line 7"), std::string::npos);
    EXPECT_EQ(readFile(file), content);
}

TEST_F(WineRegStoreFiles, BadFilesAreNeverWritten) {
    const std::string good = readFile(kPrefixA + "/system.reg");
    const size_t cut = good.find("\"SymbolicLinkValue\"=hex(6):") + 100;  // inside a hex continuation
    struct Case {
        const char* name;
        std::string content;
        bool readable;
    };
    const Case cases[] = {
        {"empty.reg", "", false},
        {"regedit.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"a\"=\"b\"\n", false},
        {"binary.reg", readFile(QORDA_TESTDATA "/pe/other/test_pe.exe"), false},
        {"truncated.reg", good.substr(0, cut), true},
        {"garbled.reg",
         good.substr(0, good.find("\n[", 5000) + 1) + "\x01\x02\xff garbage\n" +
             good.substr(good.find("\n[", 5000) + 1),
         true},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / c.name;
        writeFile(file, c.content);
        WineRegStore s(file.string());
        EXPECT_EQ(s.readable(), c.readable) << c.name;
        EXPECT_FALSE(s.writable()) << c.name;
        EXPECT_NE(s.problem().find(file.string()), std::string::npos) << c.name << ": " << s.problem();
        RegistryStore::KeyHandle k = 0;
        EXPECT_EQ(s.createKey("Software\\New", k), kErrorAccessDenied) << c.name;
        if (c.readable) {
            // What came before the damage reads as usual.
            EXPECT_EQ(
                text(s, "Software\\Borland\\Database Engine\\Settings\\SYSTEM\\INIT", "SHAREDMEMLOCATION"),
                "9000\0"s)
                << c.name;
            const auto key = s.openKey("Software\\Borland\\Database Engine\\Settings\\SYSTEM\\INIT");
            EXPECT_EQ(s.setValue(*key, {"SHAREDMEMLOCATION", REG_SZ, "1\0"s}), kErrorAccessDenied);
        } else {
            EXPECT_FALSE(s.openKey(""));
        }
        EXPECT_EQ(readFile(file), c.content) << c.name;
    }
    // What is not a regular file is not read at all: a FIFO would block, a device never end.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.reg").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.reg");
    for (const char* name : {"absent.reg", "fifo.reg", "folder.reg", "/dev/zero"}) {
        WineRegStore s(name[0] == '/' ? std::string(name) : (dir_ / name).string());
        EXPECT_FALSE(s.readable()) << name;
        EXPECT_NE(s.problem().find(name), std::string::npos) << s.problem();
    }
    EXPECT_EQ(folderEntries().size(), std::size(cases) + 2);
}

}  // namespace
}  // namespace qorda
