// Plays WAVE images through the sound server, each once on a thread of its
// own, so sounds overlap and Play returns at once. With no server, no device,
// a format the server refuses or no thread to spare, nothing is played and
// nothing is said.
//
// Play and StopAll are called on the window thread; the destructor stops
// every sound and waits for its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "base/wave_image.h"

namespace vw {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();  // stops every sound and joins
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Accepts the image only when ParseWaveImage does; keeps a reference to
    // it while it plays once on a thread of its own, and returns at once.
    bool Play(const WaveImage& image);
    // Stops every sound (each notices between short writes), then joins.
    void StopAll();

private:
    struct Sound;
    void ReapFinished();

    std::mutex mutex_;
    std::list<std::unique_ptr<Sound>> sounds_;
};

}  // namespace vw
