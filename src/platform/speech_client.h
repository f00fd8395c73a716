// The speech client library's five functions, as the program calls them:
// SpeechLibrary (platform/speech_library.h) loads the real library; tests put
// fakes and fault-injecting wrappers in its place. The texts and the audio a
// call returns belong to the library and stay readable until its next call
// on the same session.
//
// Window thread only, like the program's routines.
#pragma once

#include <cstdint>

namespace vw {

class SpeechClient {
public:
    SpeechClient() = default;
    SpeechClient(const SpeechClient&) = delete;
    SpeechClient& operator=(const SpeechClient&) = delete;
    virtual ~SpeechClient() = default;

    virtual std::int32_t MSPLogin(const char* user, const char* password, const char* params) = 0;
    virtual const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) = 0;
    virtual std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                     const char* params) = 0;
    virtual const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                     std::int32_t* errorCode) = 0;
    virtual std::int32_t QTTSSessionEnd(const char* session, const char* reason) = 0;
};

}  // namespace vw
