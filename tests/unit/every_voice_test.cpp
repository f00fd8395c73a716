// Every voice a user can pick, through the whole program (lists, request,
// collection, image) on the fake window and the real stand-in: text in the
// voice's own language, typed as a user would, ends in "语音已合成" with more
// than a second of sound that is not silence. The English voices also read
// English text in every encoding the list offers, and a sentence that mixes
// English and Chinese.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "fake_platform.h"
#include "folders.h"
#include "platform/speech_library.h"

namespace vw {
namespace {

using namespace control;

constexpr const char* kEnglish = "Good morning. The weather is fine today, so we will walk to the park.";
constexpr const char* kChinese = "今天天气很好，我们一起去公园散步吧。";
constexpr const char* kMixed = "Hello, 欢迎使用语音合成。 See you tomorrow.";

struct Case {
    std::string name;
    std::string engine;
    int voice;  // index in the voice list once the engine is picked
    std::string encoding;
    std::string text;
};

// The program against the real stand-in, nothing between them.
struct Program {
    test::FakePlatform platform;
    SpeechLibrary library;
    App app{platform, library};

    Program()
        : library(test::BuildBin(), [this](const std::string& message) { platform.RunTimeError(0, message); }) {
        platform.LoadMainWindow(MainWindowDescription(), [this](Routine r) { Dispatch(app, r); });
    }
    void Pick(ControlNumber list, const std::string& item) {
        ASSERT_TRUE(platform.UserPickItem(list, item)) << item;
    }
};

bool IsEnglishVoice(const std::string& voice) {
    return voice.find("英文") != std::string::npos;
}

std::vector<std::string> Items(ControlNumber list) {
    Program program;
    return program.platform.Control(list).items;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const std::string& engine : Items(组合框_引擎类型)) {
        Program program;
        program.Pick(组合框_引擎类型, engine);
        const auto voices = program.platform.Control(组合框_发音人).items;
        for (std::size_t v = 0; v < voices.size(); ++v) {
            const int voice = static_cast<int>(v);
            const std::string label = engine + "/" + voices[v];
            if (!IsEnglishVoice(voices[v])) {
                cases.push_back({label + "/Chinese", engine, voice, "GB2312", kChinese});
                continue;
            }
            for (const std::string& encoding : Items(组合框_文本编码))
                cases.push_back({label + "/English/" + encoding, engine, voice, encoding, kEnglish});
            cases.push_back({label + "/mixed", engine, voice, "UTF8", kMixed});
        }
    }
    return cases;
}

double Rms(const std::vector<std::uint8_t>& image) {
    const std::size_t samples = (image.size() - 44) / 2;
    double sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        std::int16_t s;
        std::memcpy(&s, image.data() + 44 + 2 * i, 2);
        sum += double(s) * s;
    }
    return samples ? std::sqrt(sum / samples) : 0;
}

TEST(EveryVoice, SpeaksWhatAUserTypesThroughTheProgram) {
    ASSERT_TRUE(std::filesystem::exists(test::BuildBin() + "/libmsc.so"))
        << "no libmsc.so in VW_BUILD_BIN (\"" << test::BuildBin() << "\")";
    const auto cases = Cases();
    // Three engines; 20 voices, the three English ones with every encoding.
    EXPECT_EQ(cases.size(), 17u + 3u * 8u);
    for (const Case& c : cases) {
        Program program;
        program.Pick(组合框_引擎类型, c.engine);
        program.platform.UserPick(组合框_发音人, c.voice);
        program.Pick(组合框_文本编码, c.encoding);
        program.platform.SetEditText(c.text);
        program.platform.UserClick(按钮_开始合成);

        EXPECT_EQ(program.platform.StatusText(), "语音已合成") << c.name;
        ASSERT_EQ(program.platform.playedImages.size(), 1u) << c.name;
        const auto& image = program.platform.playedImages.front();
        EXPECT_GT(image.size(), 44u + 32000u) << c.name << ": less than a second of sound";
        EXPECT_GT(Rms(image), 300.0) << c.name << ": silence";
    }
}

}  // namespace
}  // namespace vw
