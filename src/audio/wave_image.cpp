/*
 * Turns collected audio into a WaveImage: a 44-byte mono 16-bit PCM header is written in front of
 * the audio in one malloc block, which is then shared read-only and handed to the player. An
 * allocation failure throws OutOfMemory with the size asked for, which Dispatch reports.
 */
#include "audio/wave_image.h"

#include <cstring>

#include "app/app.h"
#include "app/controls.h"
#include "platform/allocation.h"

namespace vw {

namespace {

// Little-endian, low byte first: 16000 (0x3E80) at width 4 writes 80 3E 00 00.
void PutLe(std::uint8_t* at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteWaveHeader(std::uint8_t* h, std::uint32_t audioLength, std::uint32_t rate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size counts every byte after the first 8, so 32000 audio bytes give 32036.
    PutLe(&h[4], audioLength + 36, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe(&h[16], 16, 4);
    PutLe(&h[20], 1, 2);  // PCM
    PutLe(&h[22], kChannels, 2);
    PutLe(&h[24], rate, 4);
    // Bytes per second: 1 × 16000 × 16 / 8 = 32000.
    PutLe(&h[28], kChannels * rate * kBitsPerSample / 8, 4);
    PutLe(&h[32], 2, 2);  // block align, fixed
    PutLe(&h[34], kBitsPerSample, 2);
    std::memcpy(&h[36], "data", 4);
    PutLe(&h[40], audioLength, 4);
}

MallocBlock Allocate(std::size_t size) {
    // A zero size asks for 1 byte, because malloc(0) may return null and would then look like a
    // failure.
    MallocBlock block(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
    if (!block) throw OutOfMemory(size);
    return block;
}

}  // namespace

WaveImage::WaveImage(MallocBlock block, std::size_t size)
    : bytes_(block.release(), FreeBlock{}), size_(size) {}

WaveImage WaveImage::CopyOf(std::span<const std::uint8_t> bytes) {
    MallocBlock block = Allocate(bytes.size());
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    return WaveImage(std::move(block), bytes.size());
}

WaveImage BuildWaveImage(App& app, MallocBlock block, std::size_t audioLength) {
    Platform& p = app.platform;
    // Index 0 is the 8000 item; any other index, including -1 when nothing is selected, gives
    // 16000.
    const std::uint32_t rate = p.ComboSelection(control::组合框_音频格式) == 0 ? 8000 : 16000;
    if (!block) block = Allocate(kWaveHeaderSize);
    WriteWaveHeader(block.get(), static_cast<std::uint32_t>(audioLength), rate);
    // Immutable from here on: the player keeps its own reference and reads
    // the same bytes on its thread.
    WaveImage image(std::move(block), kWaveHeaderSize + audioLength);
    p.PlayWaveImage(image);
    return image;
}

WaveImage BuildWaveImage(App& app, std::span<const std::uint8_t> audio) {
    MallocBlock block = Allocate(kWaveHeaderSize + audio.size());
    if (!audio.empty()) std::memcpy(block.get() + kWaveHeaderSize, audio.data(), audio.size());
    return BuildWaveImage(app, std::move(block), audio.size());
}

}  // namespace vw
