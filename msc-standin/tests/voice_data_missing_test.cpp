#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "folders.h"
#include "msc_api.h"

namespace msc_test {
namespace {

namespace fs = std::filesystem;

// Copies the folder tree with links in place of the files, so that single
// files can be taken away without touching the installed data.
void MirrorWithLinks(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory()) MirrorWithLinks(entry.path(), target);
        else fs::create_symlink(entry.path(), target);
    }
}

int32_t Begin(std::string_view engine, std::string_view voice, std::string& session) {
    int32_t error = -1;
    const char* id = Msc().begin(Params({{"ent", engine}, {"vcn", voice}}).c_str(), &error);
    session = id ? id : "";
    return error;
}

// Registered as its own test process with MSC_TEST_ENGINE_DATA naming the
// installed data: the engine must not have loaded before ESPEAK_DATA_PATH
// points at the copy.
TEST(VoiceDataMissing, RefusedAtBeginOrEndsTheStreamWithAnError) {
    const char* installed = std::getenv("MSC_TEST_ENGINE_DATA");
    if (!installed) GTEST_SKIP() << "needs a process of its own";
    const vw::test::TempFolder folder;
    const fs::path& root = folder.path;
    const fs::path data = root / "espeak-ng-data";
    MirrorWithLinks(installed, data);
    fs::remove(data / "yue_dict");
    ASSERT_EQ(setenv("ESPEAK_DATA_PATH", root.c_str(), 1), 0);

    // The Cantonese voice would say nothing: its session does not begin.
    std::string session;
    EXPECT_EQ(Begin("vivi21", "vixm", session), MSC_ERROR_ENGINE_UNAVAILABLE);
    EXPECT_EQ(session, "");
    // The others are not affected.
    const Collected mandarin = Speak(Params(), "今天天气很好。");
    EXPECT_EQ(mandarin.lastError, MSC_SUCCESS);
    EXPECT_GT(mandarin.samples.size(), 16000u);

    // A voice file that goes away after the check fails the synthesis of a
    // text already accepted; the caller hears of it with the last status.
    ASSERT_EQ(Begin("intp65_en", "henry", session), MSC_SUCCESS);
    fs::remove(data / "lang" / "gmw" / "en-US");
    const std::string_view text = "Good morning.";
    ASSERT_EQ(Msc().put(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), ""), MSC_SUCCESS);
    const Collected failed = Collect(session);
    ASSERT_TRUE(failed.completed);
    EXPECT_EQ(failed.lastError, MSC_ERROR_SYNTHESIS_FAILED);
    uint32_t length = 1;
    int32_t status = 0, error = 0;
    EXPECT_EQ(Msc().get(session.c_str(), &length, &status, &error), nullptr);
    EXPECT_EQ(status, MSC_TTS_STATUS_COMPLETE) << "asked again";
    EXPECT_EQ(error, MSC_ERROR_SYNTHESIS_FAILED) << "asked again";
    EXPECT_EQ(Msc().end(session.c_str(), ""), MSC_SUCCESS);

    // The engine goes on with the next text.
    const Collected english = Speak(Params({{"ent", "intp65_en"}, {"vcn", "Catherine"}}), text);
    EXPECT_EQ(english.lastError, MSC_SUCCESS);
    EXPECT_GT(english.samples.size(), 8000u);
}

}  // namespace
}  // namespace msc_test
