// A forked child or started program that outlives its limit is killed, with
// whatever it started, and the test that ran it fails saying so, instead of
// holding up the suite.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "subprocess.h"

namespace vw::test {
namespace {

using namespace std::chrono_literals;

// What the limit left: whether it struck, and whether what was said before
// it struck is kept.
struct Left {
    bool timedOut = false;
    bool saidStarted = false;
};

Left InChild(int (*body)()) {
    const ChildOutcome outcome = RunInChild(body, 1s);
    return {outcome.timedOut, outcome.Said("started")};
}

Left ProgramRun(const std::string& script) {
    const Finished finished = Run({{"sh", "-c", script}}, 1s);
    return {finished.timedOut, finished.output == "started\n"};
}

TEST(TimeLimit, WhatOutlivesItIsKilledAndTheTestFails) {
    struct Case {
        const char* name;
        std::function<Left()> run;
        bool says = true;  // says "started" first
    } cases[] = {
        {"child stuck and ignoring SIGALRM",
         [] {
             return InChild([]() -> int {
                 signal(SIGALRM, SIG_IGN);
                 Report("started");
                 for (;;) pause();
             });
         }},
        {"child gone, leaving a process that holds the report pipe",
         [] {
             return InChild([] {
                 Report("started");
                 if (fork() == 0) {
                     for (;;) pause();
                 }
                 return 0;
             });
         }},
        {"program stuck and ignoring SIGTERM",
         [] { return ProgramRun("echo started; trap '' TERM; exec sleep 1000"); }},
        {"program gone, leaving a process that holds its output",
         [] { return ProgramRun("echo started; sleep 1000 & exit 0"); }},
        {"program beside the test, waited for past its limit",
         [] {
             Process program({{"sleep", "1000"}}, 1s);
             const bool ended = program.Wait(30s).has_value();
             return Left{ended && !program.Running(), false};
         },
         false},
    };
    for (const auto& c : cases) {
        Left left;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NONFATAL_FAILURE(left = c.run(), "still running after 1 s and was killed");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << c.name;
        EXPECT_TRUE(left.timedOut) << c.name;
        EXPECT_TRUE(left.saidStarted || !c.says) << c.name << ": what it said before is kept";
    }
}

}  // namespace
}  // namespace vw::test
