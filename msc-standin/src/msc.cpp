// The five exported functions. Sessions live in one registry, looked up by
// their identifier text; everything else is delegated.
#include "msc/msc.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audio_stream.h"
#include "msc_codes.h"
#include "session_params.h"
#include "speech_engine.h"
#include "text_decoding.h"

namespace {

using namespace msc;

// How long QTTSAudioGet waits for audio, so that a tight poll does not spin.
constexpr std::chrono::milliseconds kFetchWait{20};

struct Session {
    explicit Session(std::string identifier, const SessionSettings& s)
        : id(std::move(identifier)), settings(s) {}
    const std::string id;
    const SessionSettings settings;
    std::mutex mutex;
    std::shared_ptr<AudioStream> stream;  // set once the text is accepted
    std::vector<char> piece;              // the piece last handed out
};

class Registry {
public:
    std::shared_ptr<Session> Add(const SessionSettings& settings) {
        std::lock_guard lock(mutex_);
        auto session = std::make_shared<Session>("tts-" + std::to_string(++count_), settings);
        sessions_.emplace(session->id, session);
        return session;
    }

    std::shared_ptr<Session> Find(const char* id) {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(id);
        return it == sessions_.end() ? nullptr : it->second;
    }

    std::shared_ptr<Session> Remove(const char* id) {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(id);
        if (it == sessions_.end()) return nullptr;
        std::shared_ptr<Session> session = std::move(it->second);
        sessions_.erase(it);
        return session;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Session>> sessions_;
    uint64_t count_ = 0;
};

Registry& Sessions() {
    // Never destroyed, so that sessions left open cost nothing at exit.
    static Registry* registry = new Registry;
    return *registry;
}

bool ValidLogin(std::string_view params) {
    constexpr std::string_view kPrefix = "appid=";
    if (params.size() != kPrefix.size() + 8 || !params.starts_with(kPrefix)) return false;
    for (char c : params.substr(kPrefix.size()))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A voice the engine's data lacks is refused when the session begins rather
// than failing once its text was accepted. An engine that cannot load at all
// is left for QTTSTextPut to report.
int32_t CheckVoiceInstalled(const Voice& voice) {
    int engineRate = 0;
    if (WaitForSpeechEngine(&engineRate) != MSC_SUCCESS) return MSC_SUCCESS;
    return VoiceInstalled(voice) ? MSC_SUCCESS : MSC_ERROR_ENGINE_UNAVAILABLE;
}

}  // namespace

extern "C" {

MSC_EXPORT int32_t MSPLogin(const char*, const char*, const char* params) try {
    StartSpeechEngine();
    if (!params) return MSC_ERROR_NULL_ARGUMENT;
    return ValidLogin(params) ? MSC_SUCCESS : MSC_ERROR_LOGIN_PARAMS;
} catch (...) {
    return MSC_ERROR_RESOURCES;
}

MSC_EXPORT const char* QTTSSessionBegin(const char* params, int32_t* errorCode) try {
    StartSpeechEngine();
    int32_t result = MSC_ERROR_NULL_ARGUMENT;
    SessionSettings settings;
    if (params) result = ParseSessionParams(params, settings);
    if (result == MSC_SUCCESS) result = CheckVoiceInstalled(*settings.voice);
    if (errorCode) *errorCode = result;
    if (result != MSC_SUCCESS) return nullptr;
    return Sessions().Add(settings)->id.c_str();
} catch (...) {
    if (errorCode) *errorCode = MSC_ERROR_RESOURCES;
    return nullptr;
}

MSC_EXPORT int32_t QTTSTextPut(const char* sessionId, const char* text, uint32_t textLength,
                               const char*) try {
    if (!sessionId || (!text && textLength > 0)) return MSC_ERROR_NULL_ARGUMENT;
    const std::shared_ptr<Session> session = Sessions().Find(sessionId);
    if (!session) return MSC_ERROR_INVALID_SESSION;
    std::lock_guard lock(session->mutex);
    if (session->stream) return MSC_ERROR_TEXT_ALREADY_PUT;
    std::string utf8;
    const int32_t decoded =
        DecodeText(std::string_view(text ? text : "", textLength), session->settings.encoding, utf8);
    if (decoded != MSC_SUCCESS) return decoded;
    StartSpeechEngine();
    int engineRate = 0;
    const int32_t engine = WaitForSpeechEngine(&engineRate);
    if (engine != MSC_SUCCESS) return engine;
    auto stream = std::make_shared<AudioStream>(engineRate, session->settings.sampleRate,
                                                session->settings.background);
    // Kept only once queued: a stream no worker will finish would leave the
    // caller polling forever and the session refusing every other text.
    SubmitSynthesis({stream, std::move(utf8), session->settings});
    session->stream = std::move(stream);
    return MSC_SUCCESS;
} catch (...) {
    return MSC_ERROR_RESOURCES;
}

MSC_EXPORT const void* QTTSAudioGet(const char* sessionId, uint32_t* audioLength,
                                    int32_t* synthStatus, int32_t* errorCode) try {
    uint32_t length = 0;
    int32_t status = MSC_TTS_STATUS_COMPLETE;
    int32_t error = MSC_ERROR_NULL_ARGUMENT;
    const void* piece = nullptr;
    if (sessionId) {
        const std::shared_ptr<Session> session = Sessions().Find(sessionId);
        error = MSC_ERROR_INVALID_SESSION;
        if (session) {
            std::lock_guard lock(session->mutex);
            if (!session->stream) {
                // Nothing will come unless a text is put; a poller stops here.
                error = MSC_ERROR_NO_TEXT;
            } else {
                const AudioStream::Fetched f = session->stream->Fetch(session->piece, kFetchWait);
                status = f.status;
                error = f.error;
                length = static_cast<uint32_t>(session->piece.size());
                if (length > 0) piece = session->piece.data();
            }
        }
    }
    if (audioLength) *audioLength = length;
    if (synthStatus) *synthStatus = status;
    if (errorCode) *errorCode = error;
    return piece;
} catch (...) {
    if (audioLength) *audioLength = 0;
    if (synthStatus) *synthStatus = MSC_TTS_STATUS_COMPLETE;
    if (errorCode) *errorCode = MSC_ERROR_RESOURCES;
    return nullptr;
}

MSC_EXPORT int32_t QTTSSessionEnd(const char* sessionId, const char*) try {
    if (!sessionId) return MSC_ERROR_NULL_ARGUMENT;
    const std::shared_ptr<Session> session = Sessions().Remove(sessionId);
    if (!session) return MSC_ERROR_INVALID_SESSION;
    std::lock_guard lock(session->mutex);
    if (session->stream) session->stream->Cancel();
    return MSC_SUCCESS;
} catch (...) {
    return MSC_ERROR_RESOURCES;
}

}  // extern "C"
