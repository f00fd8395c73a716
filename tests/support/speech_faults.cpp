/*
 * Implements the fault wrappers and the recording layer declared alongside. Each fault keeps a
 * flag or counter of its own and either answers one call in the library's place or alters what the
 * library gave. SpeechRecorder, the outermost layer, copies each call into `calls`, the error-free
 * bytes of each session into `delivered`, and each non-empty identifier into `begun_`, which its
 * destructor ends through the library in BuildBin(). Answer fills the three output fields of a
 * fetch for the injected answers.
 */
#include "speech_faults.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "base/wave_image.h"
#include "msc/msc.h"

namespace vw::test {

namespace {

// Answers a fetch with `address` and a length of `claimed`: status 1, no error.
const void* Answer(std::uint32_t* length, std::int32_t* status, std::int32_t* errorCode, std::uint32_t claimed,
                    const void* address) {
    *length = claimed;
    *status = 1;
    *errorCode = 0;
    // Gives back the address, so an override can return Answer's result directly.
    return address;
}

}  // namespace

// The identifiers kept are those the program was handed non-empty, including any whose end
// FirstSessionEndFails refused, so those sessions are ended here. Nothing is ended if the library
// cannot be loaded.
SpeechRecorder::~SpeechRecorder() {
    // Straight to the stand-in: the copy under test may lack QTTSSessionEnd.
    void* standIn = dlopen((BuildBin() + "/libmsc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (standIn == nullptr) return;
    if (auto end = reinterpret_cast<QTTSSessionEndFn>(dlsym(standIn, "QTTSSessionEnd"))) {
        for (const auto& session : begun_) end(session.c_str(), "");
    }
    dlclose(standIn);
}

// Names in call order, duplicates kept, so tests can compare whole call sequences.
std::vector<std::string> SpeechRecorder::FunctionsCalled() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.function);
    return names;
}

std::int32_t SpeechRecorder::MSPLogin(const char* user, const char* password, const char* params) {
    calls.push_back({"MSPLogin", {}, 0});
    return target().MSPLogin(user, password, params);
}

// Both records are cleared before the call, so a null answer leaves them empty.
const char* SpeechRecorder::QTTSSessionBegin(const char* params, std::int32_t* errorCode) {
    calls.push_back({"QTTSSessionBegin", {params}, 0});
    lastIdentifier.clear();
    delivered.clear();
    const char* identifier = target().QTTSSessionBegin(params, errorCode);
    if (identifier != nullptr) {
        lastIdentifier = identifier;
        // An empty identifier is not kept, so the destructor never tries to end one.
        if (!lastIdentifier.empty()) begun_.push_back(lastIdentifier);
    }
    return identifier;
}

std::int32_t SpeechRecorder::QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                         const char* params) {
    // Only the length is recorded, not the text itself.
    calls.push_back({"QTTSTextPut", {}, length});
    return target().QTTSTextPut(session, text, length, params);
}

std::int32_t SpeechRecorder::QTTSSessionEnd(const char* session, const char* reason) {
    calls.push_back({"QTTSSessionEnd", {session}, 0});
    return target().QTTSSessionEnd(session, reason);
}

const void* SpeechRecorder::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                         std::int32_t* errorCode) {
    calls.push_back({"QTTSAudioGet", {}, 0});
    const void* piece = target().QTTSAudioGet(session, length, status, errorCode);
    // Empty fetches are left out of `delivered` and do not fire `afterNextPiece`.
    if (piece == nullptr || *length == 0) return piece;
    // A piece too long for any WAVE image is refused unread by the program,
    // and may be only a claim.
    if (*errorCode == 0 && *length <= kMaxAudioBytes - delivered.size()) {
        // A piece is added only when it fits in what remains below kMaxAudioBytes, so `delivered`
        // never grows past it. Under OversizedPiece the 4096-byte piece is kept and the claim
        // after it is never read.
        const auto* bytes = static_cast<const std::uint8_t*>(piece);
        delivered.insert(delivered.end(), bytes, bytes + *length);
    }
    // Fires for any non-empty piece, even one that came with an error or was too long to be noted.
    if (afterNextPiece) platform_.QueueEvent(std::exchange(afterNextPiece, nullptr));
    return piece;
}

const void* ErrorWithFirstPiece::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                              std::int32_t* errorCode) {
    const void* piece = target().QTTSAudioGet(session, length, status, errorCode);
    // The flag is spent only on a non-empty piece, so empty fetches before it do not use up the
    // fault.
    if (piece != nullptr && *length > 0 && std::exchange(first_, false)) *errorCode = code_;
    return piece;
}

const void* FailsAtEnd::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                     std::int32_t* errorCode) {
    // `pending_` is never cleared: every later fetch reports completion with `code_` and no piece,
    // without asking the library.
    if (pending_) {
        Answer(length, status, errorCode, 0, nullptr);
        *status = MSC_TTS_STATUS_COMPLETE;
        *errorCode = code_;
        return nullptr;
    }
    const void* piece = target().QTTSAudioGet(session, length, status, errorCode);
    // A completing fetch that still brought a piece becomes an ordinary one, and the failure is
    // deferred to the next call; an empty completion carries `code_` at once.
    if (*status == MSC_TTS_STATUS_COMPLETE && *errorCode == 0) {
        if (piece != nullptr && *length > 0) {
            *status = 1;
            pending_ = true;
        } else {
            *errorCode = code_;
        }
    }
    return piece;
}

const void* EmptyFetchBeforeEach::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                               std::int32_t* errorCode) {
    static const std::uint8_t kSomewhere = 0;
    // The exchange flips the flag and tests its old value, which starts true: calls 1, 3, 5 give
    // nothing, and calls 2, 4, 6 reach the library.
    if (!std::exchange(emptyNext_, !emptyNext_)) return target().QTTSAudioGet(session, length, status, errorCode);
    return kind_ == NoAddressWithLength ? Answer(length, status, errorCode, 4096, nullptr)
                                        : Answer(length, status, errorCode, 0, &kSomewhere);
}

const void* OneBytePieces::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                        std::int32_t* errorCode) {
    // Held bytes go out one per call with status 1, and the last carries the real status, so a
    // 3-byte piece that completed gives statuses 1, 1, 2.
    if (next_ < held_.size()) {
        const std::uint8_t* byte = &held_[next_++];
        Answer(length, status, errorCode, 1, byte);
        if (next_ == held_.size()) *status = heldStatus_;
        return byte;
    }
    const void* piece = target().QTTSAudioGet(session, length, status, errorCode);
    // A piece of one byte or none passes through unchanged; a longer one is copied, and its first
    // byte goes out now from that copy.
    if (piece == nullptr || *length <= 1) return piece;
    const auto* bytes = static_cast<const std::uint8_t*>(piece);
    held_.assign(bytes, bytes + *length);
    next_ = 1;
    heldStatus_ = *status;
    *status = 1;
    *length = 1;
    return held_.data();
}

const void* HugePieceFirst::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                         std::int32_t* errorCode) {
    // A non-empty `piece_` means the huge piece was already given; it stays allocated for the
    // wrapper's lifetime.
    if (!piece_.empty()) return target().QTTSAudioGet(session, length, status, errorCode);
    piece_.resize(bytes_);
    // A pattern from the index: i = 2 gives 14, and i = 65536 gives 1, so successive 64 KiB blocks
    // differ.
    for (std::size_t i = 0; i < piece_.size(); ++i) piece_[i] = static_cast<std::uint8_t>(i * 7 + (i >> 16));
    return Answer(length, status, errorCode, static_cast<std::uint32_t>(piece_.size()), piece_.data());
}

const void* OversizedPiece::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                         std::int32_t* errorCode) {
    static const std::uint8_t kPiece[4096] = {1, 2, 3};
    // The claim is 4294967295 - 36 + 1 - 4096 = 4294963164 bytes, so together with the first piece
    // the audio totals 4294967260; both answers point at the same 4096-byte array.
    switch (++fetches_) {
    case 1: return Answer(length, status, errorCode, sizeof kPiece, kPiece);
    case 2:  // a claim only: never to be read
        return Answer(length, status, errorCode, 0xFFFFFFFFu - 36 + 1 - sizeof kPiece, kPiece);
    default: return target().QTTSAudioGet(session, length, status, errorCode);
    }
}

const void* NeverCompletes::QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                                         std::int32_t* errorCode) {
    // After stalling, each fetch gives no piece and status 1, without asking the library.
    if (stalled_) return Answer(length, status, errorCode, 0, nullptr);
    const void* piece = target().QTTSAudioGet(session, length, status, errorCode);
    // The completing piece still goes out, but with status 1; from then the platform clock steps a
    // second per read, so a waiting program sees time pass with no piece arriving.
    if (*status == MSC_TTS_STATUS_COMPLETE) {
        *status = 1;
        stalled_ = true;
        platform_.clockStepPerRead = std::chrono::seconds(1);
    }
    return piece;
}

}  // namespace vw::test
