/*
 * Builds WAVE images in place. AudioBuffer grows one malloc block whose first 44 bytes stay
 * unwritten while audio is appended, and Take hands that block over. FinishWaveImage then writes
 * the header into those 44 bytes and wraps the block in a shared, read-only WaveImage, so the
 * header is written only once the audio length is known.
 */
#include "base/wave_image.h"

#include <cstring>
#include <utility>

#include "base/allocation.h"

namespace vw {

namespace {

void PutLe(std::uint8_t* at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

MallocBlock Allocate(std::size_t size) {
    // malloc(0) may return null, which would read as failure, so at least one byte is asked for.
    MallocBlock block(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
    if (!block) throw OutOfMemory(size);
    return block;
}

}  // namespace

WaveImage::WaveImage(MallocBlock block, std::size_t size)
    : bytes_(block.release(), FreeBlock{}), size_(size) {}

void WriteWaveHeader(std::uint8_t* h, std::uint32_t audioLength, std::uint32_t rate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    std::memcpy(&h[0], "RIFF", 4);
    PutLe(&h[4], audioLength + 36, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe(&h[16], 16, 4);
    PutLe(&h[20], 1, 2);  // PCM
    PutLe(&h[22], kChannels, 2);
    PutLe(&h[24], rate, 4);
    // At 16000 Hz this is 1 * 16000 * 16 / 8 = 32000 bytes per second.
    PutLe(&h[28], kChannels * rate * kBitsPerSample / 8, 4);
    PutLe(&h[32], 2, 2);  // block align, fixed
    PutLe(&h[34], kBitsPerSample, 2);
    std::memcpy(&h[36], "data", 4);
    PutLe(&h[40], audioLength, 4);
}

WaveImage FinishWaveImage(MallocBlock block, std::size_t audioLength, std::uint32_t sampleRate) {
    if (!block) block = Allocate(kWaveHeaderSize);
    WriteWaveHeader(block.get(), static_cast<std::uint32_t>(audioLength), sampleRate);
    return WaveImage(std::move(block), kWaveHeaderSize + audioLength);
}

bool AudioBuffer::Append(const void* piece, std::size_t length) {
    // Compared by subtraction so that audioLength_ + length cannot overflow; audioLength_ never
    // exceeds kMaxAudioBytes.
    if (length > kMaxAudioBytes - audioLength_) return false;
    if (kWaveHeaderSize + audioLength_ + length > capacity_) Grow(length);
    std::memcpy(bytes_.get() + kWaveHeaderSize + audioLength_, piece, length);
    audioLength_ += length;
    return true;
}

MallocBlock AudioBuffer::Take() {
    audioLength_ = 0;
    capacity_ = 0;
    return std::move(bytes_);
}

void AudioBuffer::Grow(std::size_t length) {
    constexpr std::size_t kLargest = kWaveHeaderSize + kMaxAudioBytes;
    const std::size_t used = kWaveHeaderSize + audioLength_;
    std::size_t wanted = capacity_ < 64 * 1024 ? 64 * 1024 : capacity_ * 2;
    if (wanted > kLargest) wanted = kLargest;
    // A piece larger than the doubled capacity gets exactly the room it needs instead.
    if (wanted - used < length) wanted = used + length;
    // realloc can move large blocks by remapping pages instead of copying.
    void* grown = std::realloc(bytes_.get(), wanted);
    if (!grown) throw OutOfMemory(wanted);
    (void)bytes_.release();
    bytes_.reset(static_cast<std::uint8_t*>(grown));
    capacity_ = wanted;
}

}  // namespace vw
