// A SpeechClient that forwards every call to another, so that a test double
// overrides only the calls it changes. Same thread as the client it wraps.
#pragma once

#include "platform/speech_client.h"

namespace vw::test {

class SpeechClientWrapper : public SpeechClient {
public:
    explicit SpeechClientWrapper(SpeechClient& target) : target_(target) {}

    SpeechClient& target() const { return target_; }

    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override {
        return target_.MSPLogin(user, password, params);
    }
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override {
        return target_.QTTSSessionBegin(params, errorCode);
    }
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override {
        return target_.QTTSTextPut(session, text, length, params);
    }
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override {
        return target_.QTTSAudioGet(session, length, status, errorCode);
    }
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override {
        return target_.QTTSSessionEnd(session, reason);
    }

private:
    SpeechClient& target_;
};

}  // namespace vw::test
