#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The median fundamental frequency of the voiced frames, in Hz. Each 40 ms
// frame takes the lag of its strongest normalised autocorrelation between 60
// and 500 Hz, or rather the shortest lag that comes close to it, so that
// twice the period (an octave too low) is not taken for it.
double MedianPitchHz(const std::vector<int16_t>& samples, int rate) {
    const std::size_t frame = static_cast<std::size_t>(rate) / 25;
    const std::size_t shortest = static_cast<std::size_t>(rate) / 500;
    const std::size_t longest = static_cast<std::size_t>(rate) / 60;
    const double loud = 0.3 * Rms(samples);
    std::vector<double> pitches;
    for (std::size_t at = 0; at + frame + longest <= samples.size(); at += frame / 2) {
        if (Rms(samples, at, at + frame) < loud) continue;
        std::vector<double> r(longest + 1, 0.0);
        for (std::size_t lag = shortest; lag <= longest; ++lag) {
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = at; i < at + frame; ++i) {
                const double x = samples[i], y = samples[i + lag];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            r[lag] = xy / std::sqrt(xx * yy + 1.0);
        }
        const double best = *std::max_element(r.begin(), r.end());
        if (best < 0.6) continue;  // unvoiced
        std::size_t lag = shortest;
        while (lag < longest && (r[lag] < 0.9 * best || r[lag] < r[lag + 1])) ++lag;
        pitches.push_back(double(rate) / double(lag));
    }
    if (pitches.empty()) return 0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

enum class Speaker { Man, YoungWoman, Woman, Child };

struct Labelled {
    const char* engine;
    const char* voice;
    Speaker speaker;  // as its item text says; dialects and styles say nothing
    const char* text;
};

// A voice must sound like the speaker its list item names: the men well
// below the women, the child above the young women.
TEST(VoicePitch, EachVoiceSoundsLikeItsLabel) {
    const char* chinese = kSentences[1].text;
    const char* english = kSentences[0].text;
    const Labelled voices[] = {
        {"intp65", "xiaoyan", Speaker::YoungWoman, chinese}, {"intp65", "xiaoyu", Speaker::Man, chinese},
        {"intp65_en", "Catherine", Speaker::Woman, english}, {"intp65_en", "henry", Speaker::Man, english},
        {"vivi21", "vixq", Speaker::YoungWoman, chinese},    {"vivi21", "vixf", Speaker::Man, chinese},
        {"vivi21", "vinn", Speaker::Child, chinese},         {"vivi21", "vixjia", Speaker::Woman, chinese},
        {"vivi21", "vitch", Speaker::YoungWoman, chinese},   {"vivi21", "vils", Speaker::Man, chinese},
        {"vivi21", "viterry", Speaker::YoungWoman, english},
    };
    struct Heard {
        const Labelled* voice;
        double hz;
    };
    std::vector<Heard> heard;
    for (const Labelled& v : voices) {
        const Collected c = Speak(Params({{"ent", v.engine}, {"vcn", v.voice}}), v.text);
        heard.push_back({&v, MedianPitchHz(c.samples, 16000)});
    }
    for (const Heard& a : heard) {
        for (const Heard& b : heard) {
            const std::string pair = std::string(a.voice->voice) + " at " + std::to_string(a.hz) + " Hz, " +
                                     b.voice->voice + " at " + std::to_string(b.hz) + " Hz";
            if (a.voice->speaker == Speaker::Man && b.voice->speaker != Speaker::Man) {
                EXPECT_LT(a.hz * 1.5, b.hz) << pair << ": a man well below a woman";
            }
            if (a.voice->speaker == Speaker::Child && b.voice->speaker == Speaker::YoungWoman) {
                EXPECT_GT(a.hz, b.hz * 1.1) << pair << ": a child above a young woman";
            }
        }
    }
}

}  // namespace
}  // namespace msc_test
