// One session's audio on its way from the speech engine to the caller. The
// engine's worker thread appends samples at the engine's rate; the caller's
// fetch takes what has come, resamples it to the session's rate with the
// session's own streaming resampler (16-bit mono little-endian PCM, with the
// background bed mixed in when asked for) and hands it out. So resampling runs
// beside synthesis, on the caller's thread, and costs the engine nothing.
// Append and Finish belong to the worker thread, Fetch to the caller (one at
// a time), Cancel to anyone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace msc {

class AudioStream {
public:
    // Throws std::bad_alloc when the resampler cannot be had.
    AudioStream(int engineRate, int outputRate, bool background);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    void Append(const int16_t* samples, std::size_t count);
    // No more samples will come; error is MSC_SUCCESS or why synthesis failed.
    void Finish(int32_t error);

    // The text is no longer wanted: the worker stops its synthesis at the
    // next buffer and the last fetch drops the resampler's tail. It wakes no
    // waiting fetch: the worker still finishes a cancelled stream, and that
    // wakes it.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    struct Fetched {
        int32_t status;
        int32_t error;
    };
    // Replaces piece with all audio made so far and not yet fetched, waiting
    // up to `wait` for some when none is ready. The status is
    // MSC_TTS_STATUS_COMPLETE once the piece holds the last of the audio,
    // with the resampler's delayed tail unless the stream was cancelled. When
    // resampling fails the stream ends there with MSC_ERROR_RESOURCES.
    Fetched Fetch(std::vector<char>& piece, std::chrono::milliseconds wait);

private:
    class Resampler;
    void Convert(bool last, std::vector<char>& piece);

    const int outputRate_;
    const bool background_;
    // The caller is woken for the first audio and then for this much, not for
    // every engine buffer: each wake-up costs more than the buffer's resampling.
    const std::size_t wakeSamples_;
    std::atomic<bool> cancelled_{false};

    // The fetching thread only.
    std::unique_ptr<Resampler> resampler_;
    std::vector<int16_t> taken_;
    uint64_t delivered_ = 0;  // output samples so far, where the bed goes on
    bool drained_ = false;  // the last piece went out
    int32_t outcome_ = 0;   // the stream's error as last seen

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<int16_t> raw_;  // engine samples not yet fetched
    bool woken_ = false;        // for the first audio
    bool finished_ = false;
    int32_t error_ = 0;
};

}  // namespace msc
