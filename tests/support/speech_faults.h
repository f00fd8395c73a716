// Faults of the speech client library for the fault matrix, in the manner of
// a fault-injecting file system: each fault is a SpeechClientWrapper over the
// real library that overrides the one call it spoils, and SpeechRecorder sits
// on top, where the program calls, noting what the program asked for and was
// handed. Every fault strikes from the first call it concerns.
//
// Window thread only, like the program; the library beneath runs threads of
// its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "harness/folders.h"
#include "speech_client_wrapper.h"

namespace vw::test {

class SpeechRecorder : public SpeechClientWrapper {
public:
    // `platform` receives afterNextPiece as a queued window event.
    SpeechRecorder(SpeechClient& target, FakePlatform& platform) : SpeechClientWrapper(target), platform_(platform) {}
    // Ends every session the library began, so that its worker is free.
    ~SpeechRecorder() override;

    std::vector<LibraryCall> calls;       // each call the program made, with the QTTSTextPut length
    std::vector<std::uint8_t> delivered;  // the last session's pieces handed out without an error, unless too long for an image
    std::string lastIdentifier;           // what the last QTTSSessionBegin gave ("" for none)
    // Runs once, as a queued window event, after the next piece is handed out.
    std::function<void()> afterNextPiece;

    std::vector<std::string> FunctionsCalled() const;

    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override;
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override;
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override;

private:
    FakePlatform& platform_;
    std::vector<std::string> begun_;
};

// MSPLogin answers `code` without asking the library.
class LoginRefused : public SpeechClientWrapper {
public:
    LoginRefused(SpeechClient& target, std::int32_t code) : SpeechClientWrapper(target), code_(code) {}
    std::int32_t MSPLogin(const char*, const char*, const char*) override { return code_; }

private:
    std::int32_t code_;
};

// The first QTTSSessionBegin gives `identifier` (null, or a text) without
// asking the library.
class FirstBeginGives : public SpeechClientWrapper {
public:
    FirstBeginGives(SpeechClient& target, const char* identifier)
        : SpeechClientWrapper(target), identifier_(identifier) {}
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override {
        if (std::exchange(first_, false)) return identifier_;
        return target().QTTSSessionBegin(params, errorCode);
    }

private:
    const char* identifier_;
    bool first_ = true;
};

// The first QTTSTextPut answers `code` without asking the library.
class FirstTextRefused : public SpeechClientWrapper {
public:
    FirstTextRefused(SpeechClient& target, std::int32_t code) : SpeechClientWrapper(target), code_(code) {}
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override {
        if (std::exchange(first_, false)) return code_;
        return target().QTTSTextPut(session, text, length, params);
    }

private:
    std::int32_t code_;
    bool first_ = true;
};

// The first QTTSSessionEnd answers `code` without asking: that session stays open.
class FirstSessionEndFails : public SpeechClientWrapper {
public:
    FirstSessionEndFails(SpeechClient& target, std::int32_t code) : SpeechClientWrapper(target), code_(code) {}
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override {
        if (std::exchange(first_, false)) return code_;
        return target().QTTSSessionEnd(session, reason);
    }

private:
    std::int32_t code_;
    bool first_ = true;
};

// The first piece comes with error `code`.
class ErrorWithFirstPiece : public SpeechClientWrapper {
public:
    ErrorWithFirstPiece(SpeechClient& target, std::int32_t code) : SpeechClientWrapper(target), code_(code) {}
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    std::int32_t code_;
    bool first_ = true;
};

// The completing status comes with error `code` and no piece; a last piece
// that came with it is handed out first, as an ordinary one.
class FailsAtEnd : public SpeechClientWrapper {
public:
    FailsAtEnd(SpeechClient& target, std::int32_t code) : SpeechClientWrapper(target), code_(code) {}
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    std::int32_t code_;
    bool pending_ = false;
};

// Before each real fetch, one that hands out nothing: no address with a
// length of 4096, or an address with a length of 0.
class EmptyFetchBeforeEach : public SpeechClientWrapper {
public:
    enum Kind { NoAddressWithLength, ZeroLengthAtAnAddress };
    EmptyFetchBeforeEach(SpeechClient& target, Kind kind) : SpeechClientWrapper(target), kind_(kind) {}
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    Kind kind_;
    bool emptyNext_ = true;
};

// Every real piece handed out one byte per call.
class OneBytePieces : public SpeechClientWrapper {
public:
    using SpeechClientWrapper::SpeechClientWrapper;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    std::vector<std::uint8_t> held_;
    std::size_t next_ = 0;
    std::int32_t heldStatus_ = 1;
};

// A piece of `bytes` bytes before the first real fetch.
class HugePieceFirst : public SpeechClientWrapper {
public:
    HugePieceFirst(SpeechClient& target, std::size_t bytes) : SpeechClientWrapper(target), bytes_(bytes) {}
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    std::size_t bytes_;
    std::vector<std::uint8_t> piece_;
};

// First a piece of 4096 bytes, then one whose length takes the audio one byte
// past what a WAVE image can count (its address holds 4096), then the library.
class OversizedPiece : public SpeechClientWrapper {
public:
    using SpeechClientWrapper::SpeechClientWrapper;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    int fetches_ = 0;
};

// The completing status becomes 1; from then no piece comes, and every read
// of the platform's clock jumps a second.
class NeverCompletes : public SpeechClientWrapper {
public:
    NeverCompletes(SpeechClient& target, FakePlatform& platform) : SpeechClientWrapper(target), platform_(platform) {}
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;

private:
    FakePlatform& platform_;
    bool stalled_ = false;
};

}  // namespace vw::test
