// One session's audio on its way from the speech engine to the caller. The
// engine's worker thread appends samples at the engine's rate; blocks of them
// are resampled to the session's rate (16-bit mono little-endian PCM, with
// the background bed mixed in when asked for) on the converter threads; the
// caller fetches the finished audio in order. Append and Finish belong to the
// worker thread, Fetch to the caller (one at a time), Cancel to anyone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace msc {

class AudioStream : public std::enable_shared_from_this<AudioStream> {
public:
    AudioStream(int engineRate, int outputRate, bool background);

    void Append(const int16_t* samples, std::size_t count);
    // No more samples will come; error is MSC_SUCCESS or why synthesis failed.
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
    struct Block;
    void Submit(std::vector<int16_t> input, std::size_t ownSamples);
    void Convert(Block& block) const;

    const int engineRate_;
    const int outputRate_;
    const bool background_;
    // Resampling restarts at each block without a seam because blocks start
    // on whole frames (inFrame_ engine samples give exactly outFrame_ output
    // samples) and each carries primeFrames_ of the samples before it.
    std::size_t inFrame_ = 1;
    std::size_t outFrame_ = 1;
    std::size_t primeFrames_ = 1;
    std::size_t latency_ = 0;
    std::size_t blockFrames_ = 1;

    std::atomic<bool> cancelled_{false};

    // Worker thread only.
    std::vector<int16_t> pending_;
    std::vector<int16_t> prime_;
    uint64_t nextOutput_ = 0;
    bool anyInput_ = false;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Block>> blocks_;
    bool finished_ = false;
    int32_t error_ = 0;
};

}  // namespace msc
