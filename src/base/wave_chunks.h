// Walking the chunks of a RIFF WAVE image to find its format and its sound
// data, as the player does before accepting an image. The walk starts at
// offset 12 and is bounded by the image, not by the RIFF size field. Every
// chunk size is checked against what remains before anything is read, in
// 64-bit arithmetic, so no declared size can make the walk read outside the
// image. A chunk of odd size is followed by one pad byte, which the walk
// skips. The first "fmt " and the first "data" chunk count, in either order;
// other chunks are stepped over. A "fmt " chunk that does not fit is refused.
// A "data" chunk that declares more than remains is clamped to what remains,
// as tolerant players do (a header written before the stream's length was
// known says 0xFFFFFFFF or more than follows); nothing is walked after it.
//
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vw {

struct WaveFormat {
    std::uint16_t formatTag, channels;
    std::uint32_t sampleRate, byteRate;
    std::uint16_t blockAlign, bitsPerSample;
};

struct WaveView {
    WaveFormat format;
    std::span<const std::uint8_t> data;  // points into the image
};

// Accepts an image of at least 36 bytes with "RIFF" at 0 and "WAVE" at 8
// holding a "fmt " chunk (>= 16 bytes) and a non-empty "data" chunk;
// otherwise nullopt.
std::optional<WaveView> ParseWaveImage(std::span<const std::uint8_t> image);

}  // namespace vw
