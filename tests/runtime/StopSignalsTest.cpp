// Stop signals as a request handled on the event loop: each of SIGINT, SIGTERM and SIGHUP
// reaches the handler once, also when it came before the handler was there; the handlers
// before are back afterwards; a second signal ends the process.

#include "runtime/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "runtime/SerialPtyPair.h"
#include "support/QtApp.h"

namespace vadrix::testing {
namespace {

using Handler = void (*)(int);

Handler Current(int sig) {
    struct sigaction now {};
    ::sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

TEST(StopSignalsTest, EachSignalReachesTheHandlerOnTheEventLoopOnce) {
    EnsureQtApplication();
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const Handler before = Current(sig);
        {
            StopSignals stop;
            ASSERT_TRUE(stop.Catching());
            ASSERT_EQ(::raise(sig), 0);  // caught while the program still starts
            std::vector<int> got;
            stop.Connect([&](int s) { got.push_back(s); });
            EXPECT_TRUE(got.empty()) << "handled inside Connect, not on the event loop";
            EXPECT_TRUE(PumpUntil([&] { return !got.empty(); }));
            PumpUntil([] { return false; }, 100);
            EXPECT_EQ(got, std::vector<int>{sig});
        }
        EXPECT_EQ(Current(sig), before);
    }
}

TEST(StopSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            StopSignals stop;
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace vadrix::testing
