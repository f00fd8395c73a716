/*
 * Sits between the program and a real SpeechLibrary, counting each of the five speech calls and,
 * when `fault.kind` and `fault.nth` match a count, answering in the library's place or bending its
 * answer. QTTSAudioGet tries its injected answers in a fixed order ahead of the real fetch and
 * keeps state across calls: bytes held back in `held_`, a withheld completion in
 * `failurePending_`, and a stalled session in `clockJumps_`, which also makes MonotonicNow
 * advance. Every non-empty piece passes through Hand, which counts pieces, records error-free
 * bytes in `delivered` and fires `afterNextPiece`.
 */
#include "library_fault_platform.h"

#include <dlfcn.h>

#include <cstdlib>
#include <utility>

#include "msc/msc.h"

namespace vw::test {

// Every message SpeechLibrary reports is raised as a run-time error with code 0.
LibraryFaultPlatform::LibraryFaultPlatform(std::string libraryFolder)
    : real_(std::move(libraryFolder), [this](const std::string& message) { RunTimeError(0, message); }) {}

// Every identifier the real library began is ended here, including one whose end SessionEndFails
// refused; injected identifiers were never recorded. If the library cannot be loaded, nothing is
// ended.
LibraryFaultPlatform::~LibraryFaultPlatform() {
    // Straight to the stand-in: the copy under test may lack QTTSSessionEnd.
    void* standIn = dlopen((BuildBin() + "/libmsc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (standIn == nullptr) return;
    if (auto end = reinterpret_cast<QTTSSessionEndFn>(dlsym(standIn, "QTTSSessionEnd"))) {
        for (const auto& session : begun_) end(session.c_str(), "");
    }
    dlclose(standIn);
}

// The skew is added after the reading is taken, so once `clockJumps_` is set, successive reads
// give the real time plus 0 s, 1 s, 2 s and so on.
std::chrono::steady_clock::time_point LibraryFaultPlatform::MonotonicNow() {
    const auto t = std::chrono::steady_clock::now() + clockSkew_;
    if (clockJumps_) clockSkew_ += std::chrono::seconds(1);
    return t;
}

WriteOutcome LibraryFaultPlatform::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (beforeWrite) beforeWrite(path, bytes);
    return FakePlatform::WriteNewFile(path, bytes);
}

// `logins_` counts every call, refused or not, so nth 2 lets the first login reach the library and
// refuses the second.
std::int32_t LibraryFaultPlatform::MSPLogin(const char* user, const char* password, const char* params) {
    library.calls.push_back({"MSPLogin", {}, 0});
    if (Hits(LibraryFault::LoginRefused, ++logins_)) return fault.code;
    return real_.MSPLogin(user, password, params);
}

// Each begin starts a new session's record: `delivered` and `lastIdentifier` are cleared before
// either begin fault can apply, so a faulted begin leaves both empty.
const char* LibraryFaultPlatform::QTTSSessionBegin(const char* params, std::int32_t* errorCode) {
    library.calls.push_back({"QTTSSessionBegin", {params}, 0});
    ++begins_;
    lastIdentifier.clear();
    delivered.clear();
    if (Hits(LibraryFault::BeginGivesNone, begins_)) return nullptr;
    if (Hits(LibraryFault::BeginGivesEmpty, begins_)) return "";
    const char* identifier = real_.QTTSSessionBegin(params, errorCode);
    if (identifier != nullptr) {
        // Only identifiers from the real library are kept for the destructor to end.
        begun_.emplace_back(identifier);
        lastIdentifier = identifier;
    }
    return identifier;
}

std::int32_t LibraryFaultPlatform::QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                               const char* params) {
    library.calls.push_back({"QTTSTextPut", {}, length});
    if (Hits(LibraryFault::TextRefused, ++puts_)) return fault.code;
    return real_.QTTSTextPut(session, text, length, params);
}

// A refused end still counts, and its identifier stays in `begun_`, so the destructor ends that
// session.
std::int32_t LibraryFaultPlatform::QTTSSessionEnd(const char* session, const char* reason) {
    library.calls.push_back({"QTTSSessionEnd", {session}, 0});
    if (Hits(LibraryFault::SessionEndFails, ++ends_)) return fault.code;
    return real_.QTTSSessionEnd(session, reason);
}

const void* LibraryFaultPlatform::QTTSAudioGet(const char* session, std::uint32_t* length,
                                               std::int32_t* status, std::int32_t* errorCode) {
    // The address handed out with a zero length; only its being non-null matters.
    static const std::uint8_t kSomewhere = 0;
    library.calls.push_back({"QTTSAudioGet", {}, 0});
    ++fetches_;
    *errorCode = 0;
    *status = 1;

    // Pieces the wrapper makes up, in place of a real fetch.
    if (heldAt_ < held_.size()) {
        // Held bytes go out one per call with status 1, and the last carries the status the real
        // piece came with: a 3-byte piece that completed gives statuses 1, 1, 2 over three calls.
        const std::uint8_t* byte = &held_[heldAt_++];
        if (heldAt_ == held_.size()) *status = heldStatus_;
        *length = 1;
        return Hand(byte, length, errorCode);
    }
    // Once NeverCompletes has turned the completion into status 1, every later fetch gives nothing
    // and the library is not asked again.
    if (clockJumps_) {
        *length = 0;
        return nullptr;
    }
    // After FailsAtEnd handed out the last real piece as an ordinary one, the fetch that follows
    // reports completion with `fault.code` and no piece.
    if (failurePending_) {
        *length = 0;
        *status = MSC_TTS_STATUS_COMPLETE;
        *errorCode = fault.code;
        return nullptr;
    }
    // `fetches_` counts injected calls too, so odd calls (1, 3, 5) are the empty ones and real
    // fetches fall on calls 2, 4, 6.
    if (fault.kind == LibraryFault::NullAddressWithLength && fetches_ % 2 == 1) {
        *length = 4096;
        return nullptr;
    }
    if (fault.kind == LibraryFault::ZeroLengthPieces && fetches_ % 2 == 1) {
        *length = 0;
        return &kSomewhere;
    }
    // `realFetches_ + 1` is the number of the real fetch about to happen, so nth 1 injects before
    // the first. A non-empty `held_` marks the piece as given, and `heldAt_` set to its size keeps
    // the held-bytes branch from replaying it.
    if (Hits(LibraryFault::HugePiece, realFetches_ + 1) && held_.empty()) {
        held_.resize(hugePieceBytes);
        // A pattern from the index: i = 2 gives 14, and i = 65536 gives 1 rather than 0, so
        // successive 64 KiB blocks differ.
        for (std::size_t i = 0; i < held_.size(); ++i) held_[i] = static_cast<std::uint8_t>(i * 7 + (i >> 16));
        heldAt_ = held_.size();
        *length = static_cast<std::uint32_t>(held_.size());
        return Hand(held_.data(), length, errorCode);
    }

    // Call 1 hands out a 4096-byte piece; call 2 only claims 4294967295 - 36 + 1 - 4096 =
    // 4294963164 bytes, bringing the total to 4294967260, and bypasses Hand, so the claim is
    // neither counted nor noted.
    if (fault.kind == LibraryFault::OversizedPiece && fetches_ <= 2) {
        static const std::uint8_t kPiece[4096] = {1, 2, 3};
        if (fetches_ == 1) {
            *length = sizeof kPiece;
            return Hand(kPiece, length, errorCode);
        }
        *length = 0xFFFFFFFFu - 36 + 1 - sizeof kPiece;  // a claim only: never to be read
        return kPiece;
    }

    // Counted before the call, so the HugePiece check above sees only the real fetches already
    // made.
    ++realFetches_;
    const void* piece = real_.QTTSAudioGet(session, length, status, errorCode);
    // The completing piece itself still goes out; only its status is withheld, and from here the
    // clock starts jumping.
    if (fault.kind == LibraryFault::NeverCompletes && *status == MSC_TTS_STATUS_COMPLETE) {
        *status = 1;
        clockJumps_ = true;
    }
    // A last piece that came with completion goes out as an ordinary one and the failure follows
    // on the next call; with no piece, the completion itself carries `fault.code`.
    if (fault.kind == LibraryFault::FailsAtEnd && *status == MSC_TTS_STATUS_COMPLETE && *errorCode == 0) {
        if (piece != nullptr && *length > 0) {
            *status = 1;
            failurePending_ = true;
        } else {
            *errorCode = fault.code;
        }
    }
    // Only pieces longer than one byte are split: the first byte goes out now, and the rest is
    // held with the real status for the branch at the top.
    if (fault.kind == LibraryFault::OneBytePieces && piece != nullptr && *length > 1) {
        const auto* bytes = static_cast<const std::uint8_t*>(piece);
        held_.assign(bytes, bytes + *length);
        heldAt_ = 1;
        heldStatus_ = *status;
        *status = 1;
        *length = 1;
        piece = held_.data();
    }
    return Hand(piece, length, errorCode);
}

const void* LibraryFaultPlatform::Hand(const void* piece, const std::uint32_t* length, std::int32_t* errorCode) {
    // Fetches with no address or no length are not pieces: they are neither counted nor noted and
    // do not fire `afterNextPiece`.
    if (piece == nullptr || *length == 0) return piece;
    // `pieces_` counts non-empty pieces across all sessions, so nth picks the nth such piece
    // overall.
    if (Hits(LibraryFault::ErrorWithPiece, ++pieces_)) *errorCode = fault.code;
    if (*errorCode == 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(piece);
        delivered.insert(delivered.end(), bytes, bytes + *length);
    }
    // Cleared before queueing, so the event runs once even if another piece goes out before it
    // runs.
    if (afterNextPiece) QueueEvent(std::exchange(afterNextPiece, nullptr));
    return piece;
}

}  // namespace vw::test
