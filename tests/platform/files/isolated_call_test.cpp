#include "platform/files/isolated_call.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

namespace qorda {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

TEST(RunIsolated, TextsComeBackWhole) {
    const Texts want{"", std::string("a\0b", 3), std::string(100000, 'x')};
    auto got = runIsolated([&] { return want; }, 10s);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, want);
    auto none = runIsolated([] { return Texts{}; }, 10s);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(RunIsolated, CrashThrowAndHangGiveNothing) {
    EXPECT_FALSE(runIsolated([]() -> Texts { ::raise(SIGSEGV); return {"never"}; }, 10s));
    EXPECT_FALSE(runIsolated([]() -> Texts { throw std::runtime_error("bad"); }, 10s));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(runIsolated([]() -> Texts { std::this_thread::sleep_for(1h); return {}; }, 200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // killed, not waited for
}

}  // namespace
}  // namespace qorda
