// The real SpeechClient: the speech client library, loaded on first use: first
// from the program's own folder, then by bare name through the dynamic
// linker's search path (never the current directory by accident). Each entry
// point is looked up at its own first call and the address kept. A library
// that cannot be found, or that lacks the entry point being called, is
// released and `fatal` is called with "无法找到指定DLL库文件“libmsc.so”中的输出命令“<name>”".
// The library stays loaded until the destructor.
//
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/speech_client.h"

namespace vw {

class SpeechLibrary : public SpeechClient {
public:
    // `programFolder` has no trailing "/"; the root is "".
    // `fatal` shows the error box and ends the process; it must not return.
    using FatalHandler = std::function<void(const std::string& message)>;

    SpeechLibrary(std::string programFolder, FatalHandler fatal);
    ~SpeechLibrary() override;  // releases the library if it was loaded

    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override;
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override;
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override;

private:
    void* Resolve(void*& slot, const char* name);
    [[noreturn]] void Fail(const char* name);

    std::string programFolder_;
    FatalHandler fatal_;
    void* handle_ = nullptr;
    void* login_ = nullptr;
    void* sessionBegin_ = nullptr;
    void* textPut_ = nullptr;
    void* audioGet_ = nullptr;
    void* sessionEnd_ = nullptr;
};

}  // namespace vw
