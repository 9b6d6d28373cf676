#include "platform/files/isolated_call.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

namespace qorda {
namespace {

using namespace std::chrono_literals;
using Texts = IsolatedWorker::Texts;

// Echoes its request, or misbehaves as the first text says.
Texts handler(const Texts& request) {
    if (!request.empty() && request[0] == "crash") ::raise(SIGSEGV);
    if (!request.empty() && request[0] == "throw") throw std::runtime_error("bad");
    if (!request.empty() && request[0] == "hang") std::this_thread::sleep_for(1h);
    if (!request.empty() && request[0] == "pid") return {std::to_string(::getpid())};
    return request;
}

TEST(IsolatedWorker, TextsComeBackWhole) {
    IsolatedWorker worker(handler, 10s);
    const Texts texts{"", std::string("a\0b", 3), std::string(100000, 'x')};
    EXPECT_EQ(worker.call(texts), texts);
    EXPECT_EQ(worker.call({}), Texts{});
    // The same child serves the next call.
    EXPECT_EQ(worker.call({"pid"}), worker.call({"pid"}));
    EXPECT_NE(worker.call({"pid"})->front(), std::to_string(::getpid()));
}

TEST(IsolatedWorker, CrashThrowAndHangGiveNothingAndTheWorkerRecovers) {
    IsolatedWorker worker(handler, 300ms);
    const auto before = worker.call({"pid"});
    EXPECT_FALSE(worker.call({"crash"}));
    const auto after = worker.call({"pid"});
    ASSERT_TRUE(after);
    EXPECT_NE(before, after);  // a new child took over
    EXPECT_FALSE(worker.call({"throw"}));
    EXPECT_EQ(worker.call({"pid"}), after);  // a throw does not cost the child
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.call({"hang"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // killed, not waited for
    EXPECT_EQ(worker.call({"x"}), Texts{"x"});
}

TEST(IsolatedWorker, AChildKilledBetweenCallsIsReplaced) {
    IsolatedWorker worker(handler, 10s);
    const auto first = worker.call({"pid"});
    ASSERT_TRUE(first);
    ::kill(std::stoi(first->front()), SIGKILL);
    const auto second = worker.call({"pid"});
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace qorda
