/*
 * Forwards the five speech calls to the library, which it loads on first use. Resolve opens the
 * library if it is not yet open, looks the entry point up and caches its address in that entry's
 * slot. Fail unloads the library, clears every slot and hands the message to the fatal handler.
 * The handle stays open until the destructor.
 */
#include "platform/speech_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <utility>

#include "msc/msc.h"

namespace vw {
namespace {

constexpr const char* kLibraryName = "libmsc.so";

}  // namespace

SpeechLibrary::SpeechLibrary(std::string programFolder, FatalHandler fatal)
    : programFolder_(std::move(programFolder)), fatal_(std::move(fatal)) {}

SpeechLibrary::~SpeechLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

// Every slot is cleared with the handle, so no cached address is left pointing into an unloaded
// library.
void SpeechLibrary::Fail(const char* name) {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    login_ = sessionBegin_ = textPut_ = audioGet_ = sessionEnd_ = nullptr;
    fatal_(std::string("无法找到指定DLL库文件“") + kLibraryName + "”中的输出命令“" + name + "”");
    // If the handler does return, the process still ends, which keeps the [[noreturn]] promise.
    std::abort();  // the handler must not return
}

void* SpeechLibrary::Resolve(void*& slot, const char* name) {
    // A cached slot skips both dlopen and dlsym, so each name is looked up once.
    if (slot != nullptr) return slot;
    if (handle_ == nullptr) {
        // A path with a slash is opened as given; the bare name goes through
        // the linker's search, which (unlike some systems) never includes the
        // current directory unless the environment asks for it. The root
        // folder is "", which gives "/libmsc.so".
        handle_ = dlopen((programFolder_ + "/" + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW binds all of the library's symbols when it is opened, so an unresolvable
        // dependency shows up here as a failed open.
        if (handle_ == nullptr) handle_ = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) Fail(name);
    }
    slot = dlsym(handle_, name);
    if (slot == nullptr) Fail(name);
    return slot;
}

std::int32_t SpeechLibrary::MSPLogin(const char* user, const char* password, const char* params) {
    // Each forwarder casts the cached address to the matching function type from msc/msc.h and
    // calls it with the arguments unchanged.
    auto fn = reinterpret_cast<MSPLoginFn>(Resolve(login_, "MSPLogin"));
    return fn(user, password, params);
}

const char* SpeechLibrary::QTTSSessionBegin(const char* params, std::int32_t* errorCode) {
    auto fn = reinterpret_cast<QTTSSessionBeginFn>(Resolve(sessionBegin_, "QTTSSessionBegin"));
    return fn(params, errorCode);
}

std::int32_t SpeechLibrary::QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                        const char* params) {
    auto fn = reinterpret_cast<QTTSTextPutFn>(Resolve(textPut_, "QTTSTextPut"));
    return fn(session, text, length, params);
}

const void* SpeechLibrary::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                        std::int32_t* errorCode) {
    auto fn = reinterpret_cast<QTTSAudioGetFn>(Resolve(audioGet_, "QTTSAudioGet"));
    return fn(session, length, status, errorCode);
}

std::int32_t SpeechLibrary::QTTSSessionEnd(const char* session, const char* reason) {
    auto fn = reinterpret_cast<QTTSSessionEndFn>(Resolve(sessionEnd_, "QTTSSessionEnd"));
    return fn(session, reason);
}

}  // namespace vw
