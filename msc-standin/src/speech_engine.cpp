#include "speech_engine.h"

#include <espeak-ng/espeak_ng.h>

#include <clocale>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "msc_codes.h"

namespace msc {

namespace {

// Milliseconds of audio per engine callback: small enough for a quick first
// piece, large enough to keep the per-callback cost low.
constexpr int kEngineBufferMs = 50;

constexpr std::string_view kMandarin = "cmn-latn-pinyin";

int EngineRate(int speed) { return espeakRATE_NORMAL + 25 * (speed - 3); }  // 100..350 words/min

int EngineAmplitude(int volume) {
    // 2.5 dB a step, the engine's normal loudness at 8.
    return static_cast<int>(std::lround(100.0 * std::pow(10.0, (volume - 8) * 2.5 / 20.0)));
}

bool IsHan(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Characters that belong to whichever run they stand in.
bool IsNeutral(char32_t c) {
    return c < 0x80 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return c;
}

struct ScriptRun {
    bool han;
    std::string_view text;
};

// Splits text into runs of Chinese script and of everything else, so that an
// English voice can hand Chinese characters to the Mandarin voice.
std::vector<ScriptRun> SplitByScript(std::string_view text) {
    std::vector<ScriptRun> runs;
    std::size_t start = 0;
    int current = -1;  // -1 until the first character that decides
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t c = NextCodePoint(text, i);
        if (IsNeutral(c)) continue;
        const int kind = IsHan(c) ? 1 : 0;
        if (current >= 0 && kind != current) {
            runs.push_back({current == 1, text.substr(start, at - start)});
            start = at;
        }
        current = kind;
    }
    runs.push_back({current == 1, text.substr(start)});
    return runs;
}

class SpeechEngine {
public:
    void Start() {
        std::call_once(started_, [this] { std::thread([this] { Run(); }).detach(); });
    }

    int32_t WaitReady(int* sampleRate) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return loaded_; });
        *sampleRate = sampleRate_;
        return loadResult_;
    }

    void Submit(SynthesisJob job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    // The engine's callback; runs on the worker inside a synthesis.
    static int OnAudio(short* samples, int count, espeak_EVENT*);

private:
    void Run() {
        int rate = 0;
        const int32_t result = Load(rate);
        {
            std::lock_guard lock(mutex_);
            loaded_ = true;
            loadResult_ = result;
            sampleRate_ = rate;
        }
        wake_.notify_all();
        if (result != MSC_SUCCESS) return;
        // The Mandarin dictionary takes the longest to load; have it ready
        // for the program's default voice before the first text comes.
        UseVoice(kMandarin, "f1");
        for (;;) {
            SynthesisJob job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            const int32_t error = job.stream->Cancelled() ? MSC_SUCCESS : Synthesize(job);
            job.stream->Finish(error);
        }
    }

    static int32_t Load(int& rate) {
        // The engine switches the process's character-type locale to UTF-8
        // while loading; the host program's own setting is put back.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current ? current : "C";
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        if (status == ENS_OK)
            status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kEngineBufferMs, nullptr);
        std::setlocale(LC_CTYPE, saved.c_str());
        if (status != ENS_OK) return MSC_ERROR_ENGINE_UNAVAILABLE;
        rate = espeak_ng_GetSampleRate();
        if (rate <= 0) return MSC_ERROR_ENGINE_UNAVAILABLE;
        espeak_SetSynthCallback(&SpeechEngine::OnAudio);
        return MSC_SUCCESS;
    }

    bool UseVoice(std::string_view base, std::string_view variant) {
        std::string name(base);
        name += '+';
        name += variant;
        if (name == voice_) return true;
        voice_.clear();
        if (espeak_ng_SetVoiceByName(name.c_str()) != ENS_OK) return false;
        voice_ = std::move(name);
        return true;
    }

    int32_t Speak(std::string_view base, const SynthesisJob& job, std::string_view text) {
        const Voice& v = *job.settings.voice;
        if (!UseVoice(base, v.variant)) return MSC_ERROR_SYNTHESIS_FAILED;
        espeak_ng_SetParameter(espeakRATE, EngineRate(job.settings.speed), 0);
        espeak_ng_SetParameter(espeakVOLUME, EngineAmplitude(job.settings.volume), 0);
        espeak_ng_SetParameter(espeakPITCH, v.pitch, 0);
        espeak_ng_SetParameter(espeakRANGE, v.range, 0);
        const std::string copy(text);  // the engine wants a terminated text
        const unsigned flags = espeakCHARS_UTF8 | (job.settings.ssml ? espeakSSML : 0u);
        const espeak_ng_STATUS status = espeak_ng_Synthesize(copy.c_str(), copy.size() + 1, 0,
                                                             POS_CHARACTER, 0, flags, nullptr, nullptr);
        if (status == ENS_OK || job.stream->Cancelled()) return MSC_SUCCESS;
        return MSC_ERROR_SYNTHESIS_FAILED;
    }

    int32_t Synthesize(const SynthesisJob& job) {
        current_ = job.stream.get();
        const Voice& v = *job.settings.voice;
        int32_t result = MSC_SUCCESS;
        if (v.language == Language::English && !job.settings.ssml) {
            for (const ScriptRun& run : SplitByScript(job.text)) {
                if (job.stream->Cancelled()) break;
                result = Speak(run.han ? kMandarin : v.base, job, run.text);
                if (result != MSC_SUCCESS) break;
            }
        } else {
            result = Speak(v.base, job, job.text);
        }
        // Markup may have switched the engine's voice on its own.
        if (job.settings.ssml) voice_.clear();
        current_ = nullptr;
        return result;
    }

    std::once_flag started_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool loaded_ = false;
    int32_t loadResult_ = MSC_SUCCESS;
    int sampleRate_ = 0;
    std::deque<SynthesisJob> jobs_;

    // Worker thread only.
    std::string voice_;
    AudioStream* current_ = nullptr;
};

SpeechEngine& Engine() {
    // Never destroyed: the worker may still be running when the process ends.
    static SpeechEngine* engine = new SpeechEngine;
    return *engine;
}

int SpeechEngine::OnAudio(short* samples, int count, espeak_EVENT*) {
    AudioStream* stream = Engine().current_;
    if (!stream || stream->Cancelled()) return 1;  // stops the synthesis
    if (samples && count > 0) stream->Append(samples, static_cast<std::size_t>(count));
    return 0;
}

}  // namespace

void StartSpeechEngine() { Engine().Start(); }

int32_t WaitForSpeechEngine(int* sampleRate) { return Engine().WaitReady(sampleRate); }

void SubmitSynthesis(SynthesisJob job) { Engine().Submit(std::move(job)); }

}  // namespace msc
