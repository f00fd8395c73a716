/*
 * Tests sessions across their whole life: ending one while the engine still speaks, running them
 * one after another and at once, and polling before any text or for unknown identifiers. It also
 * covers several threads using the library together and process exit while a session is still
 * speaking. A session that has ended must behave like one never begun. The exit case reruns this
 * program in a child process and judges it by exit code and running time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>

#include "msc_api.h"
#include "subprocess.h"

namespace msc_test {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string BeginAndPut(const std::string& params, std::string_view text) {
    // Passes no error address.
    const char* id = Msc().begin(params.c_str(), nullptr);
    EXPECT_NE(id, nullptr) << params;
    const std::string session = id ? id : "";
    EXPECT_EQ(Msc().put(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), ""),
              MSC_SUCCESS);
    return session;
}

void ExpectEnded(const std::string& session, const char* name) {
    // length and error start at values the call must overwrite. status must become COMPLETE so
    // that a polling loop ends.
    uint32_t length = 1;
    int32_t status = 0, error = 0;
    EXPECT_EQ(Msc().get(session.c_str(), &length, &status, &error), nullptr) << name;
    EXPECT_EQ(length, 0u) << name;
    EXPECT_EQ(status, MSC_TTS_STATUS_COMPLETE) << name << ": a poller stops";
    EXPECT_EQ(error, MSC_ERROR_INVALID_SESSION) << name;
    EXPECT_EQ(Msc().end(session.c_str(), "正常关闭"), MSC_ERROR_INVALID_SESSION) << name << ": ended twice";
}

TEST(SessionLifecycle, EndingDuringSynthesisStopsItAtOnce) {
    // Whole, this text would keep the engine busy for many seconds.
    const std::string text = ChineseText(40000);
    const std::string busy = BeginAndPut(Params(), text);
    uint32_t length = 0;
    // Polls until the first piece arrives, so the engine is speaking when end is called. COMPLETE
    // before that fails the test.
    int32_t status = 0, error = 0;
    while (!Msc().get(busy.c_str(), &length, &status, &error)) ASSERT_NE(status, MSC_TTS_STATUS_COMPLETE);

    const auto ending = Clock::now();
    EXPECT_EQ(Msc().end(busy.c_str(), "正常关闭"), MSC_SUCCESS);
    // end must return within a second, although the text would take far longer to speak.
    EXPECT_LT(SecondsSince(ending), 1.0);
    ExpectEnded(busy, "ended while speaking");

    // The single engine thread is free again well before the long text could
    // have been finished.
    const auto next = Clock::now();
    const Collected c = Speak(Params(), "你好");
    EXPECT_TRUE(c.completed);
    // Five seconds leaves time for the short text only, not for the rest of the long one.
    EXPECT_LT(SecondsSince(next), 5.0);
}

TEST(SessionLifecycle, SessionsBackToBackAndSideBySide) {
    const std::string first = BeginAndPut(Params(), "第一句话。");
    const Collected a = Collect(first);
    EXPECT_EQ(Msc().end(first.c_str(), "正常关闭"), MSC_SUCCESS);
    const std::string second = BeginAndPut(Params(), "第一句话。");
    // An identifier is not reused once its session has ended.
    EXPECT_NE(first, second);
    const Collected b = Collect(second);
    EXPECT_EQ(Msc().end(second.c_str(), "正常关闭"), MSC_SUCCESS);
    ASSERT_TRUE(a.completed && b.completed);
    // The engine carries some prosody from one text into the next, so the
    // same sentence comes out up to about 5% longer or shorter depending on
    // what was spoken before it, in this test or an earlier one.
    const double sameSentence = 0.06 * a.samples.size();
    EXPECT_NEAR(double(b.samples.size()), double(a.samples.size()), sameSentence) << "back to back";
    // Loudness must not drop by more than a fifth between the two runs.
    EXPECT_GT(Rms(b.samples), 0.8 * Rms(a.samples));
    ExpectEnded(first, "first");
    ExpectEnded(second, "second");

    // Two open sessions share the engine and each gets its own audio.
    const std::string x = BeginAndPut(Params({{"vcn", "vixk"}}), ChineseText(100));
    const std::string y = BeginAndPut(Params({{"auf", "audio/L16;rate=8000"}}), "第一句话。");
    const Collected fromY = Collect(y);
    const Collected fromX = Collect(x);
    EXPECT_TRUE(fromX.completed && fromY.completed);
    // y runs at 8000 samples a second, so doubling its count compares it with a's 16000-rate run
    // of the same sentence.
    EXPECT_NEAR(fromY.samples.size() * 2.0, double(a.samples.size()), sameSentence) << "side by side";
    // A hundred characters must give more than ten times the audio of the short sentence.
    EXPECT_GT(fromX.samples.size(), 10 * a.samples.size());
    Msc().end(x.c_str(), "");
    Msc().end(y.c_str(), "");
}

TEST(SessionLifecycle, AudioBeforeTextAndForUnknownSessions) {
    const char* id = Msc().begin(Params().c_str(), nullptr);
    ASSERT_NE(id, nullptr);
    const std::string session = id;
    uint32_t length = 1;
    int32_t status = 0, error = 0;
    EXPECT_EQ(Msc().get(session.c_str(), &length, &status, &error), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, MSC_TTS_STATUS_COMPLETE) << "a poller stops";
    EXPECT_EQ(error, MSC_ERROR_NO_TEXT);
    // A text may still follow.
    EXPECT_EQ(Msc().put(session.c_str(), "好", 3, ""), MSC_SUCCESS);
    EXPECT_GT(Collect(session).samples.size(), 1600u);
    Msc().end(session.c_str(), "");
    ExpectEnded("no-such-session", "never begun");
    EXPECT_EQ(Msc().get(nullptr, nullptr, nullptr, nullptr), nullptr) << "null addresses";
    EXPECT_EQ(Msc().end(nullptr, nullptr), MSC_ERROR_NULL_ARGUMENT);
}

TEST(SessionLifecycle, ThreadsMayUseTheLibraryAtOnce) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> lengths(4);
    // Each thread writes only its own element of lengths.
    for (std::size_t t = 0; t < lengths.size(); ++t)
        threads.emplace_back([&lengths, t] {
            for (int round = 0; round < 3; ++round) {
                // Odd-numbered threads add the background bed, which must not change the length.
                const Collected c = Speak(Params({{"bgs", t % 2 ? "1" : "0"}}), "并发测试。");
                if (round == 0) lengths[t] = c.samples.size();
                EXPECT_NEAR(double(c.samples.size()), double(lengths[t]), 0.02 * lengths[t])
                    << "thread " << t << " round " << round;
            }
        });
    for (std::thread& t : threads) t.join();
    // The first-round lengths of all threads must agree within 2% of thread 0's.
    for (std::size_t length : lengths) EXPECT_NEAR(double(length), double(lengths[0]), 0.02 * lengths[0]);
}

// Run by ProcessExit below in a child process of its own.
TEST(ProcessExitChild, LeavesASessionSpeaking) {
    // Skipped in a normal run; only the child process started by ProcessExit sets this variable.
    if (!std::getenv("MSC_TEST_EXIT_CHILD")) GTEST_SKIP() << "runs only as a child process";
    const std::string session = BeginAndPut(Params(), ChineseText(20000));
    uint32_t length = 0;
    int32_t status = 0, error = 0;
    // Waits for the first piece so that synthesis is under way before the unload.
    while (!Msc().get(session.c_str(), &length, &status, &error)) {
    }
    // The program unloads the library at exit; the synthesis is still running.
    void* library = dlopen(MSC_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    dlclose(library);
    dlclose(library);
}

TEST(ProcessExit, ASessionNeverEndedDoesNotHoldUpExit) {
    const auto start = Clock::now();
    // Reruns this same program with a filter that selects only the child test and the variable
    // that unskips it, allowing 60 seconds.
    const vw::test::Finished child = vw::test::Run(
        {{"/proc/self/exe", "--gtest_filter=ProcessExitChild.*"}, {{"MSC_TEST_EXIT_CHILD", "1"}}},
        std::chrono::seconds(60));
    ASSERT_FALSE(child.timedOut) << "the child did not exit";
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // The 20-second bound, well under the remaining text's speaking time, shows that exit did not
    // wait for the unfinished synthesis.
    EXPECT_LT(SecondsSince(start), 20.0) << "exit waited for the synthesis";
}

}  // namespace
}  // namespace msc_test
