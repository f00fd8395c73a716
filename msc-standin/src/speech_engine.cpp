#include "speech_engine.h"

#include <espeak-ng/espeak_ng.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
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

std::atomic<void (*)(FaultSite)> faultForTesting{nullptr};

void Fault(FaultSite site) {
    if (auto fault = faultForTesting.load(std::memory_order_acquire)) fault(site);
}

// The engine's status, or a failure where a test makes it fail.
espeak_ng_STATUS EngineResult(espeak_ng_STATUS status) noexcept {
    try {
        Fault(FaultSite::EngineResult);
    } catch (...) {
        return ENS_NOT_SUPPORTED;
    }
    return status;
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

    // Fixed once loaded_ is set, which WaitReady has seen.
    bool Installed(const Voice& voice) const {
        return std::find(missing_.begin(), missing_.end(), &voice) == missing_.end();
    }

    void Submit(SynthesisJob job) {
        Fault(FaultSite::JobSubmit);
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    // The engine's callback; runs on the worker inside a synthesis. An
    // exception must not unwind through the engine's C frames.
    static int OnAudio(short* samples, int count, espeak_EVENT*) noexcept;

private:
    void Run() noexcept {
        int rate = 0;
        int32_t result = MSC_ERROR_RESOURCES;
        try {
            result = Load(rate);
        } catch (...) {
        }
        try {
            {
                std::lock_guard lock(mutex_);
                loaded_ = true;
                loadResult_ = result;
                sampleRate_ = rate;
            }
            wake_.notify_all();
        } catch (...) {
        }
        if (result != MSC_SUCCESS) return;
        try {
            // The Mandarin dictionary takes the longest to load; have it
            // ready for the program's default voice before the first text.
            UseVoice(kMandarinVoice, "f1");
        } catch (...) {
            voice_.clear();
        }
        for (;;) {
            std::shared_ptr<AudioStream> stream;
            try {
                SynthesisJob job;
                {
                    std::unique_lock lock(mutex_);
                    wake_.wait(lock, [this] { return !jobs_.empty(); });
                    job = std::move(jobs_.front());
                    jobs_.pop_front();
                }
                stream = job.stream;
                int32_t error = MSC_SUCCESS;
                if (!stream->Cancelled()) {
                    Fault(FaultSite::JobStart);
                    error = Synthesize(job);
                }
                stream->Finish(error);
            } catch (...) {
                current_ = nullptr;
                voice_.clear();
                if (stream) Abandon(*stream);
            }
        }
    }

    // Ends a stream that could not be finished normally. Cancelled first, so
    // that its last fetch drops the resampler's tail instead of flushing it;
    // neither call allocates.
    static void Abandon(AudioStream& stream) noexcept {
        try {
            stream.Cancel();
            stream.Finish(MSC_ERROR_RESOURCES);
        } catch (...) {
        }
    }

    int32_t Load(int& rate) {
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
        const char* data = nullptr;
        espeak_Info(&data);
        if (!data) return MSC_ERROR_ENGINE_UNAVAILABLE;
        data_ = data;
        FindMissingVoices(rate);
        return MSC_SUCCESS;
    }

    // The engine does not fail on a missing variant, voice file or
    // dictionary: it speaks with the plain voice, with no rules, or says
    // nothing. So the files are looked for and each language voice has to
    // say a number aloud.
    void FindMissingVoices(int rate) {
        std::vector<std::pair<std::string_view, bool>> speaks;  // language voice, result
        auto usable = [&](std::string_view base, std::string_view variant) {
            if (!Present(base, variant)) return false;
            for (const auto& [checked, ok] : speaks)
                if (checked == base) return ok;
            const bool ok = Speaks(base, rate);
            speaks.emplace_back(base, ok);
            return ok;
        };
        for (const Voice& v : AllVoices()) {
            const bool ok = usable(v.base, v.variant) &&
                            (v.language != Language::English || usable(kMandarinVoice, v.variant));
            if (!ok) missing_.push_back(&v);
        }
    }

    bool Present(std::string_view base, std::string_view variant) const {
        std::error_code error;
        return std::filesystem::is_regular_file(data_ / "lang" / base, error) &&
               std::filesystem::is_regular_file(data_ / "voices" / "!v" / variant, error);
    }

    // Whether the language voice says "1" for at least a tenth of a second.
    bool Speaks(std::string_view base, int rate) {
        voice_.clear();
        if (espeak_ng_SetVoiceByName(std::string(base).c_str()) != ENS_OK) return false;
        probeSamples_ = 0;
        probing_ = true;
        const espeak_ng_STATUS status =
            espeak_ng_Synthesize("1", 2, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        probing_ = false;
        return status == ENS_OK && probeSamples_ >= static_cast<std::size_t>(rate / 10);
    }

    bool UseVoice(std::string_view base, std::string_view variant) {
        std::string name(base);
        name += '+';
        name += variant;
        if (name == voice_) return true;
        voice_.clear();
        // Files gone since the engine loaded would give a broken voice.
        if (!Present(base, variant) || espeak_ng_SetVoiceByName(name.c_str()) != ENS_OK) return false;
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
        const espeak_ng_STATUS status = EngineResult(espeak_ng_Synthesize(
            copy.c_str(), copy.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr));
        if (callbackError_ != MSC_SUCCESS) return callbackError_;
        if (status == ENS_OK || job.stream->Cancelled()) return MSC_SUCCESS;
        return MSC_ERROR_SYNTHESIS_FAILED;
    }

    int32_t Synthesize(const SynthesisJob& job) {
        current_ = job.stream.get();
        callbackError_ = MSC_SUCCESS;
        const Voice& v = *job.settings.voice;
        int32_t result = MSC_SUCCESS;
        if (v.language == Language::English && !job.settings.ssml) {
            for (const ScriptRun& run : SplitByScript(job.text)) {
                if (job.stream->Cancelled()) break;
                result = Speak(run.han ? kMandarinVoice : v.base, job, run.text);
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
    std::vector<const Voice*> missing_;  // written before loaded_ is set
    std::deque<SynthesisJob> jobs_;

    // Worker thread only.
    std::filesystem::path data_;  // the engine's data folder
    std::string voice_;
    AudioStream* current_ = nullptr;
    int32_t callbackError_ = MSC_SUCCESS;  // why the callback stopped the synthesis
    bool probing_ = false;
    std::size_t probeSamples_ = 0;
};

SpeechEngine& Engine() {
    // Never destroyed: the worker may still be running when the process ends.
    static SpeechEngine* engine = new SpeechEngine;
    return *engine;
}

int SpeechEngine::OnAudio(short* samples, int count, espeak_EVENT*) noexcept {
    SpeechEngine& engine = Engine();
    if (engine.probing_) {
        if (count > 0) engine.probeSamples_ += static_cast<std::size_t>(count);
        return 0;
    }
    AudioStream* stream = engine.current_;
    if (!stream || stream->Cancelled()) return 1;  // stops the synthesis
    try {
        Fault(FaultSite::AudioCallback);
        if (samples && count > 0) stream->Append(samples, static_cast<std::size_t>(count));
        return 0;
    } catch (...) {
        engine.callbackError_ = MSC_ERROR_RESOURCES;
        return 1;
    }
}

}  // namespace

void StartSpeechEngine() { Engine().Start(); }

int32_t WaitForSpeechEngine(int* sampleRate) { return Engine().WaitReady(sampleRate); }

bool VoiceInstalled(const Voice& voice) { return Engine().Installed(voice); }

void SubmitSynthesis(SynthesisJob job) { Engine().Submit(std::move(job)); }

void SetFaultForTesting(void (*fault)(FaultSite)) {
    faultForTesting.store(fault, std::memory_order_release);
}

}  // namespace msc
