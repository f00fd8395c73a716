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

Outcome Speak(std::string_view voice, std::string_view text) {
    Outcome o;
    const std::string params = std::string("ent=vivi21,tte=UTF8,vcn=") + std::string(voice);
    int32_t error = -1;
    const char* id = QTTSSessionBegin(params.c_str(), &error);
    EXPECT_EQ(error, MSC_SUCCESS) << params;
    if (!id) return o;
    const std::string session = id;
    EXPECT_EQ(QTTSTextPut(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), ""),
              MSC_SUCCESS);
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

struct FaultCase {
    const char* name;
    FaultSite site;
    void (*fault)(FaultSite);
    std::string_view voice;
};

// Whatever is thrown on the engine's thread, inside the engine's callback or
// not, must neither end the process nor leave the caller polling forever.
TEST(EngineFaults, ThrownInTheEngineEndsTheStreamWithTheResourcesError) {
    const FaultCase cases[] = {
        {"allocation fails in the audio callback", FaultSite::AudioCallback, FailAllocation, "vixr"},
        {"an integer thrown in the audio callback", FaultSite::AudioCallback, ThrowAnInteger, "vixr"},
        {"allocation fails in an English voice's callback", FaultSite::AudioCallback, FailAllocation,
         "viterry"},
        {"allocation fails as the job starts", FaultSite::JobStart, FailAllocation, "vixr"},
    };
    for (const FaultCase& c : cases) {
        faultSite = c.site;
        msc::SetFaultForTesting(c.fault);
        const Outcome failed = Speak(c.voice, "今天天气很好，我们去 the park 散步。");
        msc::SetFaultForTesting(nullptr);
        EXPECT_TRUE(failed.completed) << c.name;
        EXPECT_EQ(failed.error, MSC_ERROR_RESOURCES) << c.name;

        // The engine is fit for the next text.
        const Outcome next = Speak(c.voice, "你好，世界。");
        EXPECT_TRUE(next.completed) << c.name;
        EXPECT_EQ(next.error, MSC_SUCCESS) << c.name;
        EXPECT_GT(next.bytes, 16000u * 2) << c.name << ": a second of audio";
    }
}

}  // namespace
