// The player's chunk walk over any bytes: it must never read outside the
// image, and what it accepts must be a "data" chunk the image really holds.
#include <cstdint>
#include <cstring>
#include <span>

#include "base/wave_chunks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so ASan sees any read past the end.
    std::vector<std::uint8_t> image(data, data + size);
    const auto view = vw::ParseWaveImage(std::span<const std::uint8_t>(image.data(), image.size()));
    if (!view) return 0;

    VW_FUZZ_CHECK(size >= 36);
    VW_FUZZ_CHECK(std::memcmp(image.data(), "RIFF", 4) == 0 && std::memcmp(image.data() + 8, "WAVE", 4) == 0);
    VW_FUZZ_CHECK(!view->data.empty());
    const std::uint8_t* begin = view->data.data();
    const std::uint8_t* end = begin + view->data.size();
    VW_FUZZ_CHECK(begin >= image.data() + 20 && end <= image.data() + size);

    // The chunk header in front of the data names it and declares at least
    // what was taken; less is taken only where the image ends.
    const std::uint8_t* header = begin - 8;
    VW_FUZZ_CHECK(std::memcmp(header, "data", 4) == 0);
    const std::uint32_t declared = std::uint32_t(header[4]) | std::uint32_t(header[5]) << 8 |
                                   std::uint32_t(header[6]) << 16 | std::uint32_t(header[7]) << 24;
    VW_FUZZ_CHECK(declared == view->data.size() ||
                  (declared > view->data.size() && end == image.data() + size));
    return 0;
}
