/*
 * Reads little-endian fields straight from the span and walks it with one 64-bit position that
 * always points at the next chunk header. Each kind of chunk fills its optional at most once, and
 * a view is returned only when both are filled.
 */
#include "base/wave_chunks.h"

#include <algorithm>
#include <cstring>

namespace vw {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool TagIs(const std::uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

}  // namespace

std::optional<WaveView> ParseWaveImage(std::span<const std::uint8_t> image) {
    const std::uint64_t size = image.size();
    // Twelve bytes of RIFF header, one eight-byte chunk header and a 16-byte format body make the
    // 36-byte minimum.
    if (size < 36 || !TagIs(image.data(), "RIFF") || !TagIs(image.data() + 8, "WAVE"))
        return std::nullopt;

    std::optional<WaveFormat> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::uint64_t pos = 12;
    // A chunk header needs eight bytes, so a shorter tail ends the walk; finding both chunks ends
    // it early.
    while (size - pos >= 8 && !(format && data)) {
        const std::uint8_t* header = image.data() + pos;
        const std::uint64_t declared = Le32(header + 4);
        pos += 8;
        const std::uint64_t remaining = size - pos;
        if (TagIs(header, "data") && !data) {
            const std::uint64_t length = std::min(declared, remaining);
            // A data chunk that is empty, or clamped to nothing at the image's end, refuses the
            // image.
            if (length == 0) return std::nullopt;
            data = image.subspan(pos, length);
        } else if (TagIs(header, "fmt ") && !format) {
            if (declared < 16 || declared > remaining) return std::nullopt;
            const std::uint8_t* f = image.data() + pos;
            format = WaveFormat{Le16(f), Le16(f + 2), Le32(f + 4), Le32(f + 8), Le16(f + 12), Le16(f + 14)};
        }
        // In 64 bits a position inside the image plus a size below 2^32 cannot wrap.
        pos += declared + (declared & 1);
        if (pos > size) break;  // the chunk ran past the end, or only its pad byte is missing
    }
    if (!format || !data) return std::nullopt;
    return WaveView{*format, *data};
}

}  // namespace vw
