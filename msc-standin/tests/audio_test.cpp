/*
 * Drives whole sessions through the loaded library and judges the audio by measuring it. Sample
 * counts give durations at 16000 or 8000 samples a second, Rms gives loudness, and quiet runs
 * below an amplitude limit show pauses. Each test begins a session, puts a text, polls with
 * Collect until the status is complete and ends the session, either by hand or through Speak.
 * BeginAndPut leaves the polling and ending to its caller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "msc_api.h"

namespace msc_test {
namespace {

constexpr std::string_view kSample = "欢迎使用声线工坊，输入文字并选好发音人，按开始合成即可听到声音。";

// Marks the test failed and returns an empty string when begin gives no identifier.
std::string BeginAndPut(const std::string& params, std::string_view text) {
    int32_t error = -1;
    const char* id = Msc().begin(params.c_str(), &error);
    EXPECT_NE(id, nullptr) << params;
    const std::string session = id ? id : "";
    EXPECT_EQ(Msc().put(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), ""),
              MSC_SUCCESS);
    return session;
}

TEST(Audio, StatusStaysContinueUntilTheLastPieceThenComplete) {
    const std::string session = BeginAndPut(Params(), ChineseText(300));
    const Collected c = Collect(session);
    ASSERT_TRUE(c.completed);
    EXPECT_GT(c.pieces.size(), 1u) << "a long text comes in several pieces";
    // Every status except that of the last call must be CONTINUE; the last one is checked through
    // c.completed.
    for (std::size_t i = 0; i + 1 < c.statuses.size(); ++i)
        EXPECT_EQ(c.statuses[i], MSC_TTS_STATUS_CONTINUE) << "call " << i;
    EXPECT_EQ(c.lastError, MSC_SUCCESS);
    // Samples are 16-bit, so a piece with an odd byte length would split one.
    for (std::size_t bytes : c.pieces) EXPECT_EQ(bytes % 2, 0u) << "whole samples only";

    // After the end: no piece, still complete, no error.
    uint32_t length = 7;
    int32_t status = 0, error = -1;
    EXPECT_EQ(Msc().get(session.c_str(), &length, &status, &error), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, MSC_TTS_STATUS_COMPLETE);
    EXPECT_EQ(error, MSC_SUCCESS);
    Msc().end(session.c_str(), "正常关闭");
}

// Pauses of growing length, in seconds, between the words.
std::vector<double> Pauses(const std::vector<int16_t>& samples, int rate) {
    std::vector<double> pauses;
    std::size_t run = 0;
    // The loop goes one index past the end so the last stretch is closed too. run < i rejects a
    // stretch starting at sample 0, and i < size rejects one reaching the end. The rate / 4 floor
    // (4000 samples at 16000) keeps the short gaps between syllables out.
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        if (i < samples.size() && std::abs(int(samples[i])) < 200) {
            ++run;
            continue;
        }
        // Only stretches with sound on both sides.
        if (run > std::size_t(rate) / 4 && run < i && i < samples.size())
            pauses.push_back(double(run) / rate);
        run = 0;
    }
    return pauses;
}

TEST(Audio, PiecesArriveInOrderHoweverTheyAreFetched) {
    // Three rounds of 400, 800, 1200 and 1600 ms breaks between thirteen spoken words give twelve
    // pauses in a known order.
    std::string text = "<speak>";
    for (int round = 0; round < 3; ++round)
        for (int ms : {400, 800, 1200, 1600}) text += "你好<break time=\"" + std::to_string(ms) + "ms\"/>";
    text += "你好</speak>";
    const std::string params = Params({{"ttp", "ssml"}});
    const std::string fast = BeginAndPut(params, text);
    const Collected eager = Collect(fast);
    Msc().end(fast.c_str(), "");
    const std::string slow = BeginAndPut(params, text);
    // Five ms between calls lets audio pile up, so lazy gets fewer and larger pieces. Pieces
    // joined out of order would break the pause sequence.
    const Collected lazy = Collect(slow, 120, 5);
    Msc().end(slow.c_str(), "");
    for (const Collected* c : {&eager, &lazy}) {
        const char* name = c == &eager ? "eager" : "lazy";
        ASSERT_TRUE(c->completed) << name;
        const std::vector<double> pauses = Pauses(c->samples, 16000);
        ASSERT_EQ(pauses.size(), 12u) << name;
        for (std::size_t i = 0; i < pauses.size(); ++i)
            EXPECT_NEAR(pauses[i], 0.4 * (i % 4 + 1), 0.1) << name << ", pause " << i;
    }
    EXPECT_GT(eager.pieces.size(), 2u) << "fetched as made";
}

TEST(Audio, NarrowAndWideBandLastEquallyLong) {
    for (std::string_view text : {kSample, std::string_view("Hello, this is a test.")}) {
        const Collected wide = Speak(Params({{"auf", "audio/L16;rate=16000"}}), text);
        const Collected narrow = Speak(Params({{"auf", "audio/L16;rate=8000"}}), text);
        // Durations are compared, not sample counts: 8000 narrow samples match 16000 wide ones.
        const double wideSeconds = wide.samples.size() / 16000.0;
        const double narrowSeconds = narrow.samples.size() / 8000.0;
        EXPECT_GT(wideSeconds, 0.5) << text;
        EXPECT_NEAR(narrowSeconds, wideSeconds, 0.02 * wideSeconds) << text;
        EXPECT_GT(Rms(narrow.samples), 0.5 * Rms(wide.samples)) << text << ": same loudness";
    }
}

TEST(Audio, SsmlBreakAddsItsSilence) {
    const auto params = Params({{"ttp", "ssml"}});
    const std::string paused = "<speak>你好。<break time=\"1500ms\"/>世界。</speak>";
    const std::size_t plain = LongestQuietRun(Speak(params, "<speak>你好。世界。</speak>").samples, 200);
    const std::size_t withBreak = LongestQuietRun(Speak(params, paused).samples, 200);
    // Without the break, no quiet stretch reaches 0.8 s (12800 samples). With it, the longest
    // lasts 1.5 s, give or take 0.25.
    EXPECT_LT(plain, 16000u * 8 / 10);
    EXPECT_NEAR(withBreak / 16000.0, 1.5, 0.25);
    // As plain text the markup is not obeyed.
    EXPECT_LT(LongestQuietRun(Speak(Params(), paused).samples, 200), 16000u);
}

TEST(Audio, BackgroundBedFillsTheSilenceQuietly) {
    const std::string text = "<speak>你好。<break time=\"1000ms\"/>世界。</speak>";
    const Collected dry = Speak(Params({{"ttp", "ssml"}, {"bgs", "0"}}), text);
    const Collected wet = Speak(Params({{"ttp", "ssml"}, {"bgs", "1"}}), text);
    // The bed adds sound but no length, so the two sample counts agree within 2%.
    EXPECT_NEAR(double(wet.samples.size()), double(dry.samples.size()), 0.02 * dry.samples.size());
    EXPECT_GT(LongestQuietRun(dry.samples, 20), 16000u * 8 / 10) << "the break is silent";
    // 160 samples are 10 ms at 16000 Hz, so the wet audio is never quiet for even that long.
    EXPECT_LT(LongestQuietRun(wet.samples, 20), 160u) << "the bed never stops";
    // Within the break, only the bed sounds.
    std::size_t quietest = 0;
    double lowest = 1e9;
    // Slides a 0.5 s window (8000 samples) in 0.05 s steps and keeps the quietest one, which falls
    // in the break where only the bed plays.
    for (std::size_t at = 0; at + 8000 < wet.samples.size(); at += 800) {
        const double level = Rms(wet.samples, at, at + 8000);
        if (level < lowest) lowest = level, quietest = at;
    }
    EXPECT_GT(lowest, 50.0) << "audible at " << quietest;
    EXPECT_LT(lowest, 0.1 * Rms(dry.samples)) << "well below the voice";
}

TEST(Audio, EveryVoiceSpeaksTheSampleSentence) {
    std::vector<std::vector<int16_t>> heard;
    for (const auto& [engine, voice] : AllVoices()) {
        const Collected c = Speak(Params({{"ent", engine}, {"vcn", voice}}), kSample);
        // Thirty-one syllables take some seconds; a voice that spells the
        // characters out or says nothing would not fit.
        EXPECT_GT(c.samples.size() / 16000.0, 3.0) << voice;
        EXPECT_LT(c.samples.size() / 16000.0, 20.0) << voice;
        EXPECT_GT(Rms(c.samples), 500.0) << voice;
        // Each voice's samples must differ from those of every voice heard before it.
        for (const auto& other : heard) EXPECT_NE(c.samples, other) << voice << " sounds like another";
        heard.push_back(c.samples);
    }
}

TEST(Audio, SpeedAndVolumeMoveTheWayTheyShould) {
    const Collected slow = Speak(Params({{"spd", "0"}}), kSample);
    const Collected normal = Speak(Params({{"spd", "3"}}), kSample);
    const Collected fast = Speak(Params({{"spd", "10"}}), kSample);
    // Speed 0 must be more than 20% longer than speed 3, and speed 10 less than two thirds of it.
    EXPECT_GT(slow.samples.size(), normal.samples.size() * 1.2);
    EXPECT_LT(fast.samples.size() * 1.5, normal.samples.size());

    const Collected quiet = Speak(Params({{"vol", "0"}}), kSample);
    const Collected loud = Speak(Params({{"vol", "10"}}), kSample);
    // Volume 0 must still be heard, but at under a quarter of the normal RMS; volume 10 must be
    // over 10% louder than normal.
    EXPECT_GT(Rms(quiet.samples), 20.0) << "still audible";
    EXPECT_LT(Rms(quiet.samples) * 4, Rms(normal.samples));
    EXPECT_GT(Rms(loud.samples), Rms(normal.samples) * 1.1);
}

}  // namespace
}  // namespace msc_test
