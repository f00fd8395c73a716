// One session's audio on its way from the speech engine to the caller. The
// engine's worker thread appends samples at the engine's rate; each piece is
// resampled at once to the session's rate by the session's own streaming
// resampler (16-bit mono little-endian PCM, with the background bed mixed in
// when asked for), and the caller fetches what is ready. Append and Finish
// belong to the worker thread, Fetch to the caller (one at a time), Cancel to
// anyone.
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
    // Pushes out the resampler's delayed tail unless the stream was cancelled.
    void Finish(int32_t error);

    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    struct Fetched {
        int32_t status;
        int32_t error;
    };
    // Replaces piece with all audio converted so far and not yet fetched,
    // waiting up to `wait` for some when none is ready. The status is
    // MSC_TTS_STATUS_COMPLETE once the piece holds the last of the audio.
    Fetched Fetch(std::vector<char>& piece, std::chrono::milliseconds wait);

private:
    class Resampler;
    // Converts the resampler's latest output and hands it to the caller.
    void Deliver(bool last, int32_t error);

    const int outputRate_;
    const bool background_;
    std::atomic<bool> cancelled_{false};

    // Worker thread only.
    std::unique_ptr<Resampler> resampler_;
    std::vector<int16_t> converted_;
    uint64_t delivered_ = 0;  // output samples so far, where the bed goes on

    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<char> pending_;  // converted, not yet fetched
    bool finished_ = false;
    int32_t error_ = 0;
};

}  // namespace msc
