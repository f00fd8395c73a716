// The library's sources are built into this program (the fault hook is not
// exported), so the library's functions are called directly here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <string_view>

#include "msc/msc.h"
#include "msc_codes.h"
#include "src/speech_engine.h"

namespace {

using msc::FaultSite;

std::atomic<FaultSite> faultSite{FaultSite::AudioCallback};

void FailAllocation(FaultSite site) {
    if (site == faultSite.load()) throw std::bad_alloc();
}

void ThrowAnInteger(FaultSite site) {
    if (site == faultSite.load()) throw 42;
}

struct Outcome {
    bool completed = false;
    int32_t error = -1;
    std::size_t bytes = 0;
};

std::string Begin(std::string_view voice) {
    const std::string params = std::string("ent=vivi21,tte=UTF8,vcn=") + std::string(voice);
    int32_t error = -1;
    const char* id = QTTSSessionBegin(params.c_str(), &error);
    EXPECT_EQ(error, MSC_SUCCESS) << params;
    return id ? id : "";
}

int32_t Put(const std::string& session, std::string_view text) {
    return QTTSTextPut(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), "");
}

// Polls until status 2 (at most a minute) and ends the session.
Outcome Finish(const std::string& session) {
    Outcome o;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!o.completed && std::chrono::steady_clock::now() < deadline) {
        uint32_t length = 0;
        int32_t status = 0;
        QTTSAudioGet(session.c_str(), &length, &status, &o.error);
        o.bytes += length;
        o.completed = status == MSC_TTS_STATUS_COMPLETE;
    }
    QTTSSessionEnd(session.c_str(), "");
    return o;
}

Outcome Speak(std::string_view voice, std::string_view text) {
    const std::string session = Begin(voice);
    if (session.empty()) return {};
    EXPECT_EQ(Put(session, text), MSC_SUCCESS);
    return Finish(session);
}

struct FaultCase {
    const char* name;
    FaultSite site;
    void (*fault)(FaultSite);
    std::string_view voice;
    int32_t error;  // the stream's last
};

// Whatever fails on the engine's thread, inside the engine's callback or
// not, must neither end the process nor leave the caller polling forever,
// and the caller learns that the audio is not whole.
TEST(EngineFaults, AFailureInTheEngineEndsTheStreamWithItsError) {
    const FaultCase cases[] = {
        {"allocation fails in the audio callback", FaultSite::AudioCallback, FailAllocation, "vixr",
         MSC_ERROR_RESOURCES},
        {"an integer thrown in the audio callback", FaultSite::AudioCallback, ThrowAnInteger, "vixr",
         MSC_ERROR_RESOURCES},
        {"allocation fails in an English voice's callback", FaultSite::AudioCallback, FailAllocation,
         "viterry", MSC_ERROR_RESOURCES},
        {"allocation fails as the job starts", FaultSite::JobStart, FailAllocation, "vixr",
         MSC_ERROR_RESOURCES},
        {"the engine reports a failure", FaultSite::EngineResult, FailAllocation, "vixr",
         MSC_ERROR_SYNTHESIS_FAILED},
        {"the engine fails on an English voice's run", FaultSite::EngineResult, FailAllocation, "viterry",
         MSC_ERROR_SYNTHESIS_FAILED},
    };
    for (const FaultCase& c : cases) {
        faultSite = c.site;
        msc::SetFaultForTesting(c.fault);
        const Outcome failed = Speak(c.voice, "今天天气很好，我们去 the park 散步。");
        msc::SetFaultForTesting(nullptr);
        EXPECT_TRUE(failed.completed) << c.name;
        EXPECT_EQ(failed.error, c.error) << c.name;

        // The engine is fit for the next text.
        const Outcome next = Speak(c.voice, "你好，世界。");
        EXPECT_TRUE(next.completed) << c.name;
        EXPECT_EQ(next.error, MSC_SUCCESS) << c.name;
        EXPECT_GT(next.bytes, 16000u * 2) << c.name << ": a second of audio";
    }
}

// A text that could not be queued is refused, and the session takes the
// next one as if the first had never come.
TEST(EngineFaults, AFailedQueueingLeavesTheSessionReadyForAnotherText) {
    const std::string session = Begin("vixr");
    faultSite = FaultSite::JobSubmit;
    msc::SetFaultForTesting(FailAllocation);
    EXPECT_EQ(Put(session, "你好，世界。"), MSC_ERROR_RESOURCES);
    msc::SetFaultForTesting(nullptr);

    uint32_t length = 0;
    int32_t status = 0, error = -1;
    QTTSAudioGet(session.c_str(), &length, &status, &error);
    EXPECT_EQ(status, MSC_TTS_STATUS_COMPLETE) << "a poller stops";
    EXPECT_EQ(error, MSC_ERROR_NO_TEXT);

    ASSERT_EQ(Put(session, "你好，世界。"), MSC_SUCCESS) << "the session takes the next text";
    const Outcome spoken = Finish(session);
    EXPECT_TRUE(spoken.completed);
    EXPECT_EQ(spoken.error, MSC_SUCCESS);
    EXPECT_GT(spoken.bytes, 16000u * 2) << "a second of audio";
}

}  // namespace
