// What a WAVE image is, in one place: the 44-byte header the program writes
// (16-bit mono PCM), the most audio such a header can count, the buffer that
// collects audio behind room kept for the header, and the finished image.
//
// A WaveImage is one block from malloc that is never written again once it is
// a WaveImage. Copies share the block and the last one frees it, so the
// collection, the saving and every sound still playing read the same bytes
// without copying them. Any thread may read a WaveImage and copy or drop its
// own; an AudioBuffer belongs to one thread at a time. Nothing here knows the
// window or the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace vw {

inline constexpr std::size_t kWaveHeaderSize = 44;

// A WAVE header counts the audio and the 36 bytes after the RIFF size in 32
// bits; more audio could be neither played nor saved truthfully.
inline constexpr std::size_t kMaxAudioBytes = 0xFFFFFFFFu - 36;

struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
};
using MallocBlock = std::unique_ptr<std::uint8_t, FreeBlock>;

class WaveImage {
public:
    WaveImage() = default;
    // Takes over `block` (from malloc or realloc, at least `size` bytes long),
    // whose first `size` bytes are the finished image.
    WaveImage(MallocBlock block, std::size_t size);

    std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    std::shared_ptr<const std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

// The 44 header bytes for `audioLength` bytes of 16-bit mono PCM at
// `sampleRate`, written at `header`.
void WriteWaveHeader(std::uint8_t* header, std::uint32_t audioLength, std::uint32_t sampleRate);

// `block` holds kWaveHeaderSize bytes kept free for the header, then
// `audioLength` bytes of audio (null when there is none); the header is
// written into it, so the block becomes the image without a copy.
// OutOfMemory when a null block cannot be replaced by a header's worth.
WaveImage FinishWaveImage(MallocBlock block, std::size_t audioLength, std::uint32_t sampleRate);

// Collected audio behind kWaveHeaderSize bytes kept free, so that the block
// becomes the WAVE image without a copy. Capacity doubles, so each byte is
// copied a constant number of times however many pieces arrive.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // False, appending nothing, when the audio would outgrow a WAVE image;
    // OutOfMemory, appending nothing, when the block cannot grow.
    [[nodiscard]] bool Append(const void* piece, std::size_t length);
    std::size_t AudioLength() const { return audioLength_; }
    // The block, null when nothing was appended; the buffer is left empty.
    MallocBlock Take();

private:
    void Grow(std::size_t length);

    MallocBlock bytes_;
    std::size_t audioLength_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace vw
