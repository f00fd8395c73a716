#include <array>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/controls.h"
#include "platform/allocation.h"

namespace vw {

namespace {

constexpr std::size_t kHeaderSize = 44;

void PutLe(std::uint8_t* at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, kHeaderSize> WaveHeader(std::uint32_t audioLength, std::uint32_t rate) {
    constexpr std::uint16_t kChannels = 1;
    constexpr std::uint16_t kBitsPerSample = 16;
    std::array<std::uint8_t, kHeaderSize> h{};
    std::memcpy(&h[0], "RIFF", 4);
    PutLe(&h[4], audioLength + 36, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe(&h[16], 16, 4);
    PutLe(&h[20], 1, 2);  // PCM
    PutLe(&h[22], kChannels, 2);
    PutLe(&h[24], rate, 4);
    PutLe(&h[28], kChannels * rate * kBitsPerSample / 8, 4);
    PutLe(&h[32], 2, 2);  // block align, fixed
    PutLe(&h[34], kBitsPerSample, 2);
    std::memcpy(&h[36], "data", 4);
    PutLe(&h[40], audioLength, 4);
    return h;
}

}  // namespace

std::vector<std::uint8_t> BuildWaveImage(App& app, std::span<const std::uint8_t> audio) {
    Platform& p = app.platform;
    const std::uint32_t rate = p.ComboSelection(control::组合框_音频格式) == 0 ? 8000 : 16000;
    const auto header = WaveHeader(static_cast<std::uint32_t>(audio.size()), rate);

    const std::size_t size = kHeaderSize + audio.size();
    std::vector<std::uint8_t> image;
    try {
        image.reserve(size);
    } catch (const std::bad_alloc&) {
        AllocationFailed(size);
    }
    image.assign(header.begin(), header.end());
    image.insert(image.end(), audio.begin(), audio.end());

    // The player takes its own copy before it returns, so one image serves
    // both the player and the caller.
    p.PlayWaveImage(image);
    return image;
}

}  // namespace vw
