/*
 * Plays a parsed WAVE image through a PulseAudio simple playback stream, one stream and one thread
 * per sound. Play parses the image, maps its format to a sample spec, trims the data to whole
 * frames, lists a Sound and starts its thread; Run writes the bytes in short chunks, checking the
 * stop flag between them. The mutex guards the sound list: finished threads are joined at the next
 * Play, and StopAll flags every sound before joining them all.
 */
#include "platform/sound_player.h"

#include <pulse/sample.h>
#include <pulse/simple.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/wave_chunks.h"

namespace vw {
namespace {

// Short writes keep a stop request answered within about one write; a small
// server-side buffer keeps what is already queued short as well.
constexpr pa_usec_t kWriteUsec = 20'000;
constexpr pa_usec_t kBufferUsec = 200'000;

// Only these format and width pairs map to a sample format: tag 1 with 8, 16, 24 or 32 bits, tag 3
// with 32 bits, and tags 6 and 7 with 8 bits. Any other pair stays invalid and is refused.
std::optional<pa_sample_spec> SampleSpecFor(const WaveFormat& f) {
    pa_sample_format_t sampleFormat = PA_SAMPLE_INVALID;
    if (f.formatTag == 1) {  // PCM
        switch (f.bitsPerSample) {
        case 8: sampleFormat = PA_SAMPLE_U8; break;
        case 16: sampleFormat = PA_SAMPLE_S16LE; break;
        case 24: sampleFormat = PA_SAMPLE_S24LE; break;
        case 32: sampleFormat = PA_SAMPLE_S32LE; break;
        default: break;
        }
    } else if (f.formatTag == 3 && f.bitsPerSample == 32) {
        sampleFormat = PA_SAMPLE_FLOAT32LE;
    } else if (f.formatTag == 6 && f.bitsPerSample == 8) {
        sampleFormat = PA_SAMPLE_ALAW;
    } else if (f.formatTag == 7 && f.bitsPerSample == 8) {
        sampleFormat = PA_SAMPLE_ULAW;
    }
    // The channel count is checked before it is narrowed to 8 bits, so a count above the maximum
    // cannot wrap into a small valid one.
    if (sampleFormat == PA_SAMPLE_INVALID || f.channels == 0 || f.channels > PA_CHANNELS_MAX)
        return std::nullopt;
    pa_sample_spec spec{sampleFormat, f.sampleRate, static_cast<std::uint8_t>(f.channels)};
    // The described block alignment must equal the computed frame size. For example, 16-bit stereo
    // gives a 4-byte frame, so blockAlign must be 4.
    if (!pa_sample_spec_valid(&spec) || pa_frame_size(&spec) != f.blockAlign) return std::nullopt;
    return spec;
}

}  // namespace

struct SoundPlayer::Sound {
    WaveImage image;
    std::span<const std::uint8_t> bytes;  // within image: whole frames only
    pa_sample_spec spec{};
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::thread thread;

    void Run() {
        // Only the target length is chosen (about 200 ms of bytes); the -1 fields leave the other
        // sizes to the server.
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferUsec, &spec));
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "voice-workshop", PA_STREAM_PLAYBACK, nullptr, "speech",
                                          &spec, nullptr, &attr, &error);
        if (stream == nullptr) return;  // no server or device, or the format refused: silence
        // The step is at least one frame, so the loop always advances even when 20 ms rounds to
        // fewer bytes. At 16 kHz, 16-bit mono, a step is 640 bytes.
        const std::size_t step = std::max(pa_usec_to_bytes(kWriteUsec, &spec), pa_frame_size(&spec));
        bool written = true;
        for (std::size_t offset = 0; offset < bytes.size() && !stop; offset += step) {
            const std::size_t length = std::min(step, bytes.size() - offset);
            if (pa_simple_write(stream, bytes.data() + offset, length, &error) < 0) {
                written = false;
                break;
            }
        }
        // The stream is drained only when every byte was written and no stop was asked for.
        // Otherwise it is freed at once.
        if (written && !stop) pa_simple_drain(stream, &error);
        pa_simple_free(stream);  // drops whatever is still queued
    }
};

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() { StopAll(); }

// Returns false only when parsing fails. An unmapped format, empty audio or a failed thread start
// still returns true.
bool SoundPlayer::Play(const WaveImage& image) {
    const std::optional<WaveView> view = ParseWaveImage(image.span());
    if (!view) return false;
    std::lock_guard lock(mutex_);
    ReapFinished();
    const std::optional<pa_sample_spec> spec = SampleSpecFor(view->format);
    if (!spec) return true;  // accepted, but no device takes this format
    const std::size_t frame = pa_frame_size(&*spec);
    // A partial trailing frame is dropped. With a 4-byte frame, 10 data bytes play as 8.
    const std::size_t length = view->data.size() / frame * frame;
    if (length == 0) return true;

    auto sound = std::make_unique<Sound>();
    sound->spec = *spec;
    sound->image = image;
    sound->bytes = view->data.first(length);
    Sound* raw = sound.get();
    // Listed before its thread starts: a list that cannot grow must not leave
    // a running thread that nothing joins.
    sounds_.push_back(std::move(sound));
    try {
        raw->thread = std::thread([raw] {
            raw->Run();
            // This is set only after Run returns, so ReapFinished joins only threads that are
            // done.
            raw->finished = true;
        });
    } catch (const std::system_error&) {
        // The Sound just pushed has no thread yet, so it is removed without a join while the lock
        // is still held.
        sounds_.pop_back();
        return true;  // no thread to play it on: silence, like a missing device
    }
    return true;
}

// Every flag is set before the first join, so all sounds wind down together rather than one after
// another.
void SoundPlayer::StopAll() {
    std::lock_guard lock(mutex_);
    for (auto& sound : sounds_) sound->stop = true;
    for (auto& sound : sounds_) sound->thread.join();
    sounds_.clear();
}

// Called with the mutex held; each finished thread is joined before its Sound is erased.
void SoundPlayer::ReapFinished() {
    for (auto it = sounds_.begin(); it != sounds_.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = sounds_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vw
