// A FakePlatform whose five speech library calls reach a real libmsc.so
// through SpeechLibrary, with a fault injected on the way, in the manner of a
// fault-injecting file system wrapper: `fault.kind` names the fault and
// `fault.nth` picks the call (or the piece) it hits; everything else runs
// for real. Controls, status line, files and the error box stay FakePlatform's
// (a missing library or entry point ends in FakeRunTimeExit).
//
// Window thread only, like the program; the library runs threads of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "folders.h"  // BuildBin(), which holds the stand-in
#include "platform/speech_library.h"

namespace vw::test {

enum class LibraryFault {
    None,
    LoginRefused,           // MSPLogin gives `code`; the library is not asked
    BeginGivesNone,         // QTTSSessionBegin gives null; the library is not asked
    BeginGivesEmpty,        // QTTSSessionBegin gives ""; the library is not asked
    TextRefused,            // QTTSTextPut gives `code`; the library is not asked
    SessionEndFails,        // QTTSSessionEnd gives `code`; the session stays open
    ErrorWithPiece,         // the nth piece comes with error `code`
    FailsAtEnd,             // the status 2 comes with error `code` and no piece
    NullAddressWithLength,  // before each real fetch: no address, a length of 4096
    ZeroLengthPieces,       // before each real fetch: an address with length 0
    OneBytePieces,          // every real piece handed out one byte per call
    HugePiece,              // a piece of `hugePieceBytes` before the nth real fetch
    OversizedPiece,         // first a piece of 4096 bytes, then one whose length takes the audio
                            // one byte past what a WAVE image can count (its address holds 4096)
    NeverCompletes,         // status 2 becomes 1; from then each clock read jumps 1 s
};

struct InjectedFault {
    LibraryFault kind = LibraryFault::None;
    int nth = 1;  // the nth call of the function, or the nth piece; counted from 1
    std::int32_t code = 0;
};

class LibraryFaultPlatform : public FakePlatform {
public:
    // `libraryFolder` is where SpeechLibrary looks first; without a libmsc.so
    // there (and none on the search path) the library is missing.
    explicit LibraryFaultPlatform(std::string libraryFolder);
    // Ends every session the library began, so that its worker is free.
    ~LibraryFaultPlatform() override;

    InjectedFault fault;
    std::size_t hugePieceBytes = std::size_t{64} << 20;
    // Runs once, as a queued window event, after the next piece is handed out.
    std::function<void()> afterNextPiece;
    // Runs inside WriteNewFile before the write, with the path and bytes.
    std::function<void(const std::string&, std::span<const std::uint8_t>)> beforeWrite;

    // --- what the program was given ---
    std::vector<std::uint8_t> delivered;  // the last session's pieces handed out without an error
    std::string lastIdentifier;           // the last identifier QTTSSessionBegin gave
    // library.calls (FakePlatform) lists each call the program made, with the
    // QTTSTextPut length.

    std::chrono::steady_clock::time_point MonotonicNow() override;
    WriteOutcome WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) override;
    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override;
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override;
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override;

private:
    bool Hits(LibraryFault kind, int call) const { return fault.kind == kind && fault.nth == call; }
    // Counts a piece handed to the program and notes its bytes.
    const void* Hand(const void* piece, const std::uint32_t* length, std::int32_t* errorCode);

    SpeechLibrary real_;
    std::vector<std::string> begun_;
    int logins_ = 0, begins_ = 0, puts_ = 0, ends_ = 0, fetches_ = 0, realFetches_ = 0, pieces_ = 0;
    std::vector<std::uint8_t> held_;  // an injected piece, or a real one being split
    std::size_t heldAt_ = 0;
    std::int32_t heldStatus_ = 1;
    bool clockJumps_ = false;
    bool failurePending_ = false;
    std::chrono::seconds clockSkew_{0};
};

}  // namespace vw::test
