// Computers reached over ssh, through a real OpenSSH server on the loopback whose keys may run
// only the registry agent: views read over ssh against the same views read here, and the ways a
// remote computer fails.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "mainwin/plug_view.h"
#include "mainwin/startup.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/registry/registry_test_support.h"
#include "platform/registry/remote/remote_computer.h"
#include "platform/scripted_ui_host.h"
#include "support/run_process.h"
#include "support/ssh_server.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

using test::SshServer;
using test::TempTree;
using testing::ScopedEnv;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A server whose aliases reach agents serving folders below the test's folder, and the
// program's environment pointed at it: its ssh_config and a computers file.
class SshComputers : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = tree.copy(test::testdata("wine/prefix-a"), "base/prefix-a");
        demo = tree.copy(kDemo, "base/demo");
        const std::string agent = std::string(QORDA_CLI) + " --agent " + tree.path("base");
        std::vector<SshServer::Alias> aliases{
            {"qtest", agent},
            {"qtest-wrongkey", agent, true},
            {"qtest-nocli", "/nonexistent/bin/qorda-cli --agent"},
            {"qtest-prefix", std::string(QORDA_CLI) + " --agent " + prefix},
        };
        // The fleet: twenty computers, each its own alias and key, half of them each registry.
        std::string fleetEntries;
        for (int i = 1; i <= kFleet; ++i) {
            const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
            aliases.push_back({"qfleet" + n, agent});
            fleetEntries += "pc" + n + "=ssh://qfleet" + n + (i % 2 ? prefix : demo) + "\n";
            fleetNames += "pc" + n + "\n";
        }
        server = std::make_unique<SshServer>(aliases);
        if (!server->problem().empty()) GTEST_SKIP() << server->problem();
        sshConfig.emplace("QORDA_SSH_CONFIG", server->configFile());
        config.emplace("XDG_CONFIG_HOME", tree.path("config"));
        data.emplace("XDG_DATA_HOME", tree.path("data"));
        instance.emplace("QORDA_INSTANCE_DIR", tree.path("run"));
        tree.file("config/qorda/computers.ini",
                  "[Computers]\npa=ssh://qtest" + prefix + "\nwrongkey=ssh://qtest-wrongkey" + prefix +
                      "\nnocli=ssh://qtest-nocli\noutside=ssh://qtest/etc\n" + fleetEntries);
    }

    test::ProcessResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), QORDA_CLI);
        return test::runProcess(args, std::chrono::seconds(120));
    }

    static constexpr int kFleet = 20;
    const std::string kDemo = QORDA_DEMO_DIR;
    TempTree tree{"ssh"};
    std::string prefix, demo, fleetNames;
    std::unique_ptr<SshServer> server;
    Computers computers;
    std::optional<ScopedEnv> sshConfig, config, data, instance;
};

TEST_F(SshComputers, ViewsOverSshEqualTheViewsReadHere) {
    for (const std::string view :
         {"[OpenLocal]", "[OpenLocal][Detail 1]", "[OpenOCX]", "[OpenOCX][Detail 1]"}) {
        const auto here = cli({"--registry", prefix, view});
        const auto there = cli({"--registry", "ssh://qtest" + prefix, view});
        ASSERT_EQ(here.status, 0) << here.err;
        EXPECT_EQ(there.status, 0) << there.err;
        EXPECT_GT(test::textLines(here.out).size(), 1u) << view;
        EXPECT_EQ(there.out, here.out) << view;
        EXPECT_EQ(there.err, here.err) << view;
    }
}

TEST_F(SshComputers, AFleetIsOneTable) {
    // What each computer's rows must be: its registry read here, with its name before each row.
    std::map<std::string, std::vector<std::string>> rowsOf;
    std::string header;
    for (const std::string& folder : {prefix, demo}) {
        const auto here = cli({"--registry", folder, "[OpenLocal][Detail 1]"});
        ASSERT_EQ(here.status, 0) << here.err;
        auto lines = test::textLines(here.out);
        header = "Computer\t" + lines[0];
        rowsOf[folder].assign(lines.begin() + 1, lines.end());
    }
    tree.file("fleet.txt", "# the lab\n" + fleetNames + "\n  pc01  \n");
    const auto all = cli({"--computers", tree.path("fleet.txt"), "[OpenLocal][Detail 1]"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    std::vector<std::string> expected{header};
    for (int i = 1; i <= kFleet; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        for (const auto& row : rowsOf[i % 2 ? prefix : demo]) expected.push_back("pc" + n + "\t" + row);
    }
    EXPECT_EQ(test::textLines(all.out), expected);

    // Computers that cannot be read are named on standard error with the reason, and the rest
    // still make the table.
    const auto some = cli({"--computer", "pc02", "--computer", "nosuch", "--computer", "wrongkey",
                           "--computer", "pc01", "[OpenLocal]"});
    EXPECT_EQ(some.status, 1);
    EXPECT_TRUE(contains(some.err, "nosuch: The computer nosuch is not listed")) << some.err;
    EXPECT_TRUE(contains(some.err, "wrongkey: Cannot reach ssh://qtest-wrongkey")) << some.err;
    EXPECT_TRUE(contains(some.err, "Host key verification failed")) << some.err;
    const auto lines = test::textLines(some.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 9), "Computer\t");
    EXPECT_EQ(lines[1].substr(0, 5), "pc02\t");
    EXPECT_EQ(lines.back().substr(0, 5), "pc01\t");
}

// A view over ssh costs about one round trip per row: a row's values come in one answer. Each
// command after the first fills the active view afresh; its round trips are counted alone.
TEST_F(SshComputers, RoundTripsOfAView) {
    ScriptedUiHost ui;
    PlugView main(ui);
    main.setPersistPlacement(false);
    StartUp(main, "[Connect pc02]", StartUpOptions{false});
    auto* remote = dynamic_cast<remote::RemoteComputer*>(main.context().computers().named("pc02").get());
    ASSERT_TRUE(remote);
    ASSERT_TRUE(remote->reachable()) << remote->reason();
    uint64_t before = 0;
    for (const std::string command : {"", "[Detail 1]", "[Detail 0][OpenOCX]"}) {
        int16_t cancel = 0;
        if (!command.empty()) main.MDIForm_LinkExecute(command, cancel);
        ASSERT_TRUE(main.activeView());
        const int rows = main.activeView()->grid().Rows() - 1;
        EXPECT_GT(rows, 10) << command;
        const uint64_t trips = remote->roundTrips() - before;
        before = remote->roundTrips();
        const std::string figure = std::to_string(rows) + " rows, " + std::to_string(trips) + " round trips";
        std::cout << "[Connect pc02]" << command << ": " << figure << "\n";
        RecordProperty("[Connect pc02]" + command, figure);
        EXPECT_LE(trips, uint64_t(rows) + 12) << command;
    }
}

TEST_F(SshComputers, FailuresSayWhy) {
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"wrongkey", "Host key verification failed"},
        {"nocli", "(exit status 127): "},
        {"nocli", "/nonexistent/bin/qorda-cli"},
        {"outside", "serves only"},
    };
    for (const auto& c : cases) {
        auto computer = computers.named(c.name);
        EXPECT_FALSE(computer->reachable()) << c.name;
        EXPECT_TRUE(contains(computer->reason(), "Cannot reach " + c.name)) << computer->reason();
        EXPECT_TRUE(contains(computer->reason(), c.reason)) << computer->reason();
        EXPECT_EQ(GetRegValue(computers, c.name, HKEY_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion"),
                  "");
    }
}

// A host of the ssh configuration that the computers file does not list is a computer too.
TEST_F(SshComputers, HostsOfTheSshConfigurationAreComputers) {
    const std::string key = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::string version =
        GetRegValue(computers, "qtest-prefix", HKEY_LOCAL_MACHINE, key, "CurrentVersion");
    EXPECT_NE(version, "") << computers.named("qtest-prefix")->reason();
    EXPECT_NE(version, std::string(kMissingKey));
    EXPECT_TRUE(contains(computers.named("no-such-host")->reason(), "is not listed"));
}

TEST_F(SshComputers, AServerThatGoesAwayHalfWay) {
    const std::string key = "Software\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_NE(GetRegValue(computers, "pa", HKEY_LOCAL_MACHINE, key, "CurrentVersion"), "");
    ASSERT_TRUE(computers.named("pa")->reachable()) << computers.named("pa")->reason();
    server->stop();
    EXPECT_EQ(GetRegValue(computers, "pa", HKEY_LOCAL_MACHINE, key, "CurrentVersion"),
              std::string(kMissingKey));
    EXPECT_FALSE(computers.named("pa")->reachable());
    EXPECT_TRUE(contains(computers.named("pa")->reason(), "the connection ended"))
        << computers.named("pa")->reason();
    EXPECT_EQ(GetRegValue(computers, "pa", HKEY_LOCAL_MACHINE, key, "CurrentVersion"), "");
}

}  // namespace
}  // namespace qorda
