// Wine itself as the judge: it must read what the store wrote, and the store must read what
// Wine wrote back. The prefix is a copy of prefix-a whose system32 links to Wine's own
// modules, so no wineboot is needed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/registry/computers.h"
#include "platform/registry/wine_reg_store.h"
#include "platform/scripted_ui_host.h"
#include "support/kill_loop.h"
#include "support/temp_tree.h"
#include "viewwin/ks_form.h"

// Edits a Wine prefix through the store or the view built on it, then runs Wine's own programs on
// the same files and compares what each side reads. The fixture builds a throwaway prefix for each
// test, and its run() starts a program there and leaves the text printed in a file that output()
// reads. Order matters throughout: the store refuses writes while a wineserver holds the prefix,
// so store edits come before Wine starts or after the server has gone. Without an installed Wine
// the tests are skipped.
extern char** environ;

namespace qorda {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const char* const kWineDirs[] = {"/usr/lib/wine", "/usr/lib64/wine", "/usr/local/lib/wine"};
const char* const kModuleDirs[] = {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
                                   "/usr/lib64/wine/x86_64-windows", "/usr/local/lib/wine/x86_64-windows"};

// Earlier directories win. An empty name tests the directory itself, since appending it only adds
// a trailing separator; SetUp finds the module folder that way. An empty result means nothing was
// found.
std::string firstExisting(const char* const* dirs, size_t n, const char* name) {
    for (size_t i = 0; i < n; ++i)
        if (fs::exists(fs::path(dirs[i]) / name)) return (fs::path(dirs[i]) / name).string();
    return "";
}

// Members are destroyed only after TearDown, so the server has been told to stop before tree_ goes
// away.
class WithWine : public ::testing::Test {
  protected:
    void SetUp() override {
        wine_ = firstExisting(kWineDirs, std::size(kWineDirs), "wine64");
        server_ = firstExisting(kWineDirs, std::size(kWineDirs), "wineserver");
        const std::string modules = firstExisting(kModuleDirs, std::size(kModuleDirs), "");
        if (wine_.empty() || server_.empty() || modules.empty()) GTEST_SKIP() << "wine64 is not installed";

        // Set only once Wine has been found: TearDown runs after a skipped SetUp too, and takes an
        // empty prefix_ to mean there is no server to stop.
        prefix_ = tree_.root();
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            tree_.copy(std::string(QORDA_TESTDATA "/wine/prefix-a/") + f, f);
        tree_.file(".update-timestamp", "disable\n");  // no wineboot --update
        const fs::path system32 = prefix_ / "drive_c" / "windows" / "system32";
        fs::create_directories(system32);
        for (const auto& e : fs::directory_iterator(modules))
            fs::create_symlink(e.path(), system32 / e.path().filename());
    }
    void TearDown() override {
        if (prefix_.empty()) return;
        // A wineserver can outlive the program that started it. The result is ignored, because
        // often none is left to kill.
        run({server_, "-k"});
    }

    // Runs a program with the prefix; its output goes to out.txt in the prefix. Returns the exit status.
    int run(std::vector<std::string> args, bool wait = true) {
        // Inherited WINE* variables are dropped so that the caller's own prefix or settings can't
        // replace these two. DISPLAY goes as well, which keeps the programs off the user's screen.
        std::vector<std::string> env{"WINEPREFIX=" + prefix_.string(), "WINEDEBUG=-all"};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).substr(0, 4) != "WINE" &&
                std::string_view(*e).substr(0, 8) != "DISPLAY=")
                env.emplace_back(*e);
        // These hold pointers into args and env, so both must be complete by now: another
        // push_back on env could move its strings and leave the pointers dangling.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string out = (prefix_ / "out.txt").string();
        // Truncated by each run, so output() shows only the latest program's text.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // There is no PATH search here, so args[0] has to be a full path, as firstExisting
        // returns.
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return -1;
        int status = 0;
        // Without waiting, 0 says only that the program was started, not that it is ready or
        // succeeded.
        if (!wait) return 0;
        ::waitpid(pid, &status, 0);
        // A program that exits with 1 gives 1; one ended by a signal gives -1, the same as a
        // failed start.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const { return test::readFile(prefix_ / "out.txt"); }

    std::string wine_, server_;
    const test::TempTree tree_{"wine"};
    fs::path prefix_;
};

// The accented letter and the emoji, which is a surrogate pair in UTF-16, take the key's name
// through the file's escapes.
const std::string kCheck = "Software\\Qorda Check\\Caf\u00e9 \U0001F30D";
// The s suffix keeps the final \0 in the string; the store's string data includes its terminator.
const std::string kName = "Gridlane \u00e9t\u00e9 \U0001F30D \"quoted\" [x]\0"s;

TEST_F(WithWine, WineReadsWhatTheStoreWroteAndBack) {
    std::string blob;
    // The cast wraps at 256, so bytes 0 to 255 are followed by 0 to 43 and each byte value occurs
    // at least once.
    for (int i = 0; i < 300; ++i) blob += static_cast<char>(i);
    {
        WineRegStore s((prefix_ / "system.reg").string());
        ASSERT_TRUE(s.writable()) << s.problem();
        RegistryStore::KeyHandle k = 0;
        ASSERT_EQ(s.createKey(kCheck, k), 0);
        EXPECT_EQ(s.setValue(k, {"Name \u00e9", REG_SZ, kName}), 0);
        // Little-endian bytes 39 05 00 00 make 0x00000539, which Wine prints below as 0x539.
        EXPECT_EQ(s.setValue(k, {"Count", REG_DWORD, "\x39\x05\0\0"s}), 0);
        EXPECT_EQ(s.setValue(k, {"Multi", REG_MULTI_SZ, "a\0b\0\0"s}), 0);
        EXPECT_EQ(s.setValue(k, {"Blob", REG_BINARY, blob}), 0);
    }
    // The values sit one level down, in kCheck, so /s is needed to list them.
    ASSERT_EQ(run({wine_, "reg", "query", "HKLM\\Software\\Qorda Check", "/s"}), 0);
    const std::string q = output();
    EXPECT_NE(q.find("Count    REG_DWORD    0x539"), std::string::npos) << q;
    EXPECT_NE(q.find("Multi    REG_MULTI_SZ    a\\0b"), std::string::npos) << q;
    // Only the start of the blob is compared here; all 300 bytes are compared after Wine's
    // rewrite.
    EXPECT_NE(q.find("Blob    REG_BINARY    000102030405"), std::string::npos) << q;

    // Wine rewrites the file on exit after its own change; ours must come through it unchanged.
    ASSERT_EQ(
        run({wine_, "reg", "add", "HKLM\\Software\\Qorda Check", "/v", "FromWine", "/d", "by wine", "/f"}),
        0);
    // Blocks until the server has exited. Before that the file may lack Wine's change, and
    // writable() would be false.
    ASSERT_EQ(run({server_, "-w"}), 0);
    WineRegStore s((prefix_ / "system.reg").string());
    ASSERT_TRUE(s.writable()) << s.problem();
    const auto check = s.openKey("Software\\Qorda Check");
    ASSERT_TRUE(check);
    // Finding Wine's own value proves that the file was rewritten, so the checks after it judge
    // Wine's output and not the store's.
    EXPECT_EQ(s.value(*check, "FromWine")->data, "by wine\0"s);
    const auto k = s.openKey(kCheck);
    ASSERT_TRUE(k);
    EXPECT_EQ(s.value(*k, "name \u00c9")->data, kName);
    EXPECT_EQ(s.value(*k, "Blob")->data, blob);
    EXPECT_EQ(s.value(*k, "Multi")->data, "a\0b\0\0"s);
}

TEST_F(WithWine, ARunningWineserverBlocksWrites) {
    // Opened before the server starts and kept to the end, so the one object must notice the
    // server both coming and going.
    WineRegStore s((prefix_ / "system.reg").string());
    ASSERT_TRUE(s.writable()) << s.problem();
    ASSERT_EQ(run({server_, "-p"}, false), 0);  // persistent: stays until killed
    bool up = false;
    // run() did not wait, so the lock may not be held yet. Polls 200 times at 50 ms, about ten
    // seconds at most.
    for (int i = 0; i < 200 && !up; ++i) {
        up = wineserverRunning(prefix_.string());
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up);
    // Keys still open and read while the server runs; only changes are refused.
    const auto harbor = s.openKey(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}");
    ASSERT_TRUE(harbor);
    EXPECT_FALSE(s.writable());
    EXPECT_EQ(s.setValue(*harbor, {"DisplayName", REG_SZ, "Changed\0"s}), kErrorAccessDenied);
    EXPECT_EQ(run({server_, "-k"}), 0);
    ASSERT_EQ(run({server_, "-w"}), 0);
    bool down = false;
    for (int i = 0; i < 200 && !down; ++i) {
        down = !wineserverRunning(prefix_.string());
        if (!down) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(down);
    EXPECT_TRUE(s.writable()) << s.problem();
}

// After writers of user.reg were killed at random moments, Wine reads the last value kept.
TEST_F(WithWine, WineReadsAFileWhoseWritersWereKilled) {
    const std::string file = (prefix_ / "user.reg").string();
    const std::string key = "Software\\Qorda Crash";
    {
        WineRegStore s(file);
        RegistryStore::KeyHandle k = 0;
        ASSERT_EQ(s.createKey(key, k), 0) << s.problem();
        // The value exists before the first kill: a slow writer (a sanitizer build) may be killed
        // in every round before its first write lands.
        ASSERT_EQ(s.setValue(k, {"Counter", REG_SZ, std::string("0") + '\0'}), 0) << s.problem();
    }
    // Updated by the check after a kill and used once more after the loop, as the number Wine has
    // to report.
    uint32_t held = 0;
    test::killWhileWriting(
        20, 0, std::chrono::milliseconds(10), 5,
        [&](uint32_t from, const test::KillLoopChannel& channel) {
            WineRegStore s(file);
            const auto k = s.openKey(key);
            // Sent once the file is read and the key is open, so the parent knows that writing is
            // about to begin.
            channel.ready();
            // Has no end of its own: the writer goes on until it is killed or reports a failure.
            for (uint32_t n = from + 1;; ++n) {
                if (int rc = s.setValue(*k, {"Counter", REG_SZ, std::to_string(n) + '\0'}))
                    channel.failed(rc);
                channel.acknowledge(n);
            }
        },
        [&](const test::KillRound& r) {
            WineRegStore s(file);
            const auto v = s.value(*s.openKey(key), "Counter");
            // stoul stops at the string's terminating zero, so "42\0" gives 42. A missing value
            // counts as 0.
            held = v ? static_cast<uint32_t>(std::stoul(v->data)) : 0;
            // A kill can land after setValue has saved the number but before it is acknowledged:
            // with 41 acknowledged the file may hold 41 or 42. Less would be a lost write.
            EXPECT_TRUE(held == r.acknowledged || held == r.acknowledged + 1);
            return held;
        });
    // HKCU is kept in user.reg, the file the writers changed; the tests that use HKLM work on
    // system.reg.
    ASSERT_EQ(run({wine_, "reg", "query", "HKCU\\" + key, "/v", "Counter"}), 0);
    EXPECT_NE(output().find("Counter    REG_SZ    " + std::to_string(held)), std::string::npos) << output();
}

// A value edited in the Installed view, and one erased from it, as Wine itself then reads them.
TEST_F(WithWine, WineReadsWhatAViewEditedAndErased) {
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
    // Must come before Load, so that the view lists this prefix's programs.
    context.computers().setLocalRegistryLocation(prefix_.string());
    KSForm view(ui, settings, context, nullptr);
    view.Load();
    view.Resize();
    Grid& g = view.grid();
    // Row 0 holds the headers and column 1 the program names. With no match the current cell stays
    // as it was, so the caller checks the cell before editing it.
    auto select = [&](const std::string& name, const std::string& header) {
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 1) == name) g.setRow(r);
        for (int c = 0; c < g.Cols(); ++c)
            if (g.TextMatrix(0, c) == header) g.setCol(c);
    };
    select("Harbor Tools", "Version");
    ASSERT_EQ(g.TextMatrix(g.Row(), g.Col()), "2.4.1");
    // Queued first, because EditFile asks for the new text while it runs; the deletion's answer
    // below is queued for the same reason.
    ui.queueInput("2.4.9");
    view.EditFile(2);
    EXPECT_EQ(g.TextMatrix(g.Row(), g.Col()), "2.4.9");
    select("Harbor Tools", "Publisher");
    ui.queueAnswer(MsgAnswer::Ok);
    view.DelkeyPressed();
    EXPECT_TRUE(ui.messages().size() == 1) << ui.messages().size();

    const std::string key =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{1B2C3D4E-5F60-4718-9A0B-C1D2E3F40516}";
    // The grid's Version column shows DisplayVersion. The key also has a DWORD named Version,
    // which is not the value edited here.
    ASSERT_EQ(run({wine_, "reg", "query", key, "/v", "DisplayVersion"}), 0);
    EXPECT_NE(output().find("DisplayVersion    REG_SZ    2.4.9"), std::string::npos) << output();
    // The same key has just answered for DisplayVersion, so a failing query here points to the
    // erased value and not to a missing key.
    EXPECT_NE(run({wine_, "reg", "query", key, "/v", "Publisher"}), 0) << output();
}

}  // namespace
}  // namespace qorda
