// A forked child that outlives its limit is killed, with whatever it started,
// and the test that ran it fails saying so, instead of holding up the suite.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "subprocess.h"

namespace vw::test {
namespace {

TEST(RunInChild, ChildPastItsLimitIsKilledAndTheTestFails) {
    struct Case {
        const char* name;
        int (*body)();
    } cases[] = {
        {"stuck and ignoring SIGALRM",
         []() -> int {
             signal(SIGALRM, SIG_IGN);
             Report("started");
             for (;;) pause();
         }},
        {"gone, leaving a process that holds the report pipe",
         [] {
             Report("started");
             if (fork() == 0) {
                 for (;;) pause();
             }
             return 0;
         }},
    };
    for (const auto& c : cases) {
        ChildOutcome outcome;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NONFATAL_FAILURE(outcome = RunInChild(c.body, std::chrono::seconds(1)),
                                "still running after 1 s and was killed");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        EXPECT_TRUE(outcome.timedOut) << c.name;
        EXPECT_TRUE(outcome.Said("started")) << c.name << ": what it said before is kept";
    }
}

}  // namespace
}  // namespace vw::test
