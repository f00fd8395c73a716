#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "msc_api.h"

namespace msc_test {
namespace {

struct Sentence {
    const char* kind;
    const char* text;  // UTF-8
};
constexpr Sentence kSentences[] = {
    {"English", "Good morning, the weather is fine today."},
    {"Chinese", "今天天气很好，我们去公园散步。"},
    {"Mixed", "今天的 meeting 改到下午三点。"},
};

struct VoiceCase {
    std::string name;
    VoiceCode voice;
    const char* tte;
    const char* iconvName;
    const char* text;
};

std::vector<VoiceCase> Cases() {
    std::vector<VoiceCase> cases;
    for (const VoiceCode& v : AllVoices())
        for (const Sentence& s : kSentences)
            cases.push_back({std::string(v.voice) + "_" + s.kind, v, "UTF8", "UTF-8", s.text});
    // The program's own encoding.
    cases.push_back({"Catherine_English_GB2312", {"intp65_en", "Catherine"}, "GB2312", "GBK",
                     kSentences[0].text});
    return cases;
}

void PrintTo(const VoiceCase& c, std::ostream* out) { *out << c.name; }

class EveryVoice : public ::testing::TestWithParam<VoiceCase> {};

// A voice that cannot be selected, or spells its text out, or says nothing,
// fails here: each sentence takes a second or two to say.
TEST_P(EveryVoice, SpeaksTheSentenceWithoutError) {
    const VoiceCase& c = GetParam();
    const Collected got = Speak(
        Params({{"ent", c.voice.engine}, {"vcn", c.voice.voice}, {"tte", c.tte}}),
        Encode(c.text, c.iconvName));
    ASSERT_TRUE(got.completed) << c.name;
    EXPECT_EQ(got.statuses.back(), MSC_TTS_STATUS_COMPLETE) << c.name;
    EXPECT_EQ(got.lastError, MSC_SUCCESS) << c.name;
    const double seconds = got.samples.size() / 16000.0;
    EXPECT_GT(seconds, 1.0) << c.name;
    EXPECT_LT(seconds, 8.0) << c.name;
    EXPECT_GT(Rms(got.samples), 500.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Voices, EveryVoice, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<VoiceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace msc_test
