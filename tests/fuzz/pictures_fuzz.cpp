// The picture decoders over any bytes (JPEG when built with VW_FUZZ_JPEG,
// PNG otherwise): never a crash or a hang, and a picture that comes out has
// the promised format and acceptable sides.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "platform/qt/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> copy(data, data + size);
    const std::span<const std::uint8_t> bytes(copy.data(), copy.size());
#ifdef VW_FUZZ_JPEG
    const QImage image = vw::DecodeJpeg(bytes);
    const QImage::Format format = QImage::Format_RGB888;
#else
    const QImage image = vw::DecodePng(bytes);
    const QImage::Format format = QImage::Format_RGBA8888;
#endif
    if (image.isNull()) return 0;
    VW_FUZZ_CHECK(image.format() == format);
    VW_FUZZ_CHECK(image.width() >= 1 && image.width() <= vw::kMaxPictureSide);
    VW_FUZZ_CHECK(image.height() >= 1 && image.height() <= vw::kMaxPictureSide);
    return 0;
}
