/*
 * Tests the picture decoders against pictures built on the spot with libjpeg and libpng, and
 * against the pictures embedded in the program. The encoders and byte editors make well-formed
 * files and then spoil them on purpose: cut short, with a rewritten size, with a wrong checksum,
 * or with garbage bytes. Table-driven cases check the decoded size, the pixel format and the
 * colours within a tolerance. They also check the scan and side limits exactly at and just past
 * their bounds, and that every refusal comes back as a null image.
 */
#include "platform/qt/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/embedded_files.h"

namespace vw {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct JpegOptions {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool progressive = false;
    // Each entry's fields are components in scan, component indexes, first and last coefficient,
    // and the high and low bit of successive approximation.
    std::vector<jpeg_scan_info> scans = {};  // a progression of our own when not empty
};

// A JPEG at quality 100 without chroma subsampling, so a colour edge on a
// block boundary comes back nearly exact.
Bytes EncodeJpeg(int width, int height, const Bytes& pixels, JpegOptions options = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = options.components;
    info.in_color_space = options.space;
    jpeg_set_defaults(&info);
    // Passing TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&info, 100, TRUE);
    // This must follow jpeg_set_defaults, which would otherwise put back the default subsampling
    // of the chroma components.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    if (options.progressive) jpeg_simple_progression(&info);
    // This is set after jpeg_simple_progression so that our own scan list replaces the one it
    // installed.
    if (!options.scans.empty()) {
        info.scan_info = options.scans.data();
        info.num_scans = int(options.scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row starts next_scanline * width * components bytes in. For example, row 2 of a
        // 16-wide RGB picture starts at byte 96.
        auto row = const_cast<JSAMPROW>(&pixels[std::size_t(info.next_scanline) * width * options.components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest allocated the buffer with malloc and grew it during compression, so the bytes
    // are copied out before the buffer is freed.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Uses the simplified libpng API in two passes: first it asks for the encoded size, then it writes
// into a buffer of that size. A row stride of 0 lets libpng derive the stride from the width and
// format.
Bytes EncodePng(int width, int height, png_uint_32 format, const Bytes& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    // The write pass reports the size it actually used, and the buffer is trimmed to that size.
    out.resize(size);
    return out;
}

// Left half one colour, right half another; `colours` holds both, each of
// `components` bytes.
Bytes Halves(int width, int height, const Bytes& colours) {
    // n is the byte count of one colour. For example, {200, 30, 40, 20, 60, 220} gives n = 3.
    std::size_t n = colours.size() / 2;
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns below width / 2 take the first colour. At width 16 that is x 0 to 7; at
            // width 4 it is x 0 and 1.
            auto from = colours.begin() + (x < width / 2 ? 0 : n);
            pixels.insert(pixels.end(), from, from + n);
        }
    }
    return pixels;
}

Bytes SmallJpeg() { return EncodeJpeg(16, 16, Halves(16, 16, {200, 30, 40, 20, 60, 220})); }
// The right half is partly transparent, with alpha 90, so alpha handling is covered too.
Bytes SmallPng() { return EncodePng(16, 16, PNG_FORMAT_RGBA, Halves(16, 16, {200, 30, 40, 255, 20, 60, 220, 90})); }

std::size_t JpegMarker(const Bytes& jpeg, std::uint8_t marker) {
    // The scan stops 9 bytes short of the end, so a frame header found here has room for the
    // height and width bytes that WithJpegSize writes up to i + 8.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xff && jpeg[i + 1] == marker) return i;
    }
    // When the marker is not found, the test fails and 0 is returned, so callers index from the
    // start of the file.
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// Rewrites the size in a baseline JPEG's frame header.
Bytes WithJpegSize(Bytes jpeg, int width, int height) {
    std::size_t i = JpegMarker(jpeg, 0xc0);
    // After the FF C0 marker come a 2-byte length, 1 byte of precision, then a big-endian height
    // at i + 5 and a width at i + 7.
    jpeg[i + 5] = height >> 8, jpeg[i + 6] = height & 0xff;
    jpeg[i + 7] = width >> 8, jpeg[i + 8] = width & 0xff;
    return jpeg;
}

void PutBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = std::uint8_t(value >> (24 - 8 * k));
}

// Rewrites the size in a PNG's header chunk, with a matching checksum.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    // The 8-byte signature is followed by the IHDR chunk's length (8 to 11) and type (12 to 15).
    // The width follows at 16 and the height at 20.
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    // The CRC covers the chunk type and its 13 data bytes, which is 17 bytes from offset 12. It is
    // stored at 29, just after the data.
    PutBigEndian(png, 29, std::uint32_t(crc32(0, &png[12], 17)));
    return png;
}

Bytes Truncated(Bytes bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Uses a fixed seed and keeps bits 16 to 23 of each state. Every run therefore gets the same
// bytes, which are appended after `prefix` until `size` is reached.
Bytes Garbage(std::size_t size, Bytes prefix = {}) {
    std::uint32_t state = 12345;
    while (prefix.size() < size) {
        state = state * 1103515245 + 12345;
        prefix.push_back(std::uint8_t(state >> 16));
    }
    return prefix;
}

// Compares each channel separately so that a failure names the channel that is off.
void ExpectNear(QRgb actual, QRgb expected, int tolerance, const std::string& name) {
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << name;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << name;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << name;
    EXPECT_NEAR(qAlpha(actual), qAlpha(expected), tolerance) << name;
}

TEST(BuiltInPicture, EveryPictureDecodesAtItsSize) {
    struct Case {
        const char* name;
        int width, height;
        bool alpha;
    } cases[] = {
        {"tip_code.jpg", 260, 268, false},       {"logo.jpg", 300, 300, false},
        {"icon.png", 64, 64, true},              {"minimise_normal.png", 30, 30, true},
        {"minimise_hover.png", 30, 30, true},    {"minimise_pressed.png", 30, 30, true},
        {"close_normal.png", 30, 30, true},      {"close_hover.png", 30, 30, true},
        {"close_pressed.png", 30, 30, true},
    };
    for (const Case& c : cases) {
        // This shows the name is embedded, so a null image further on points at decoding rather
        // than at a missing file.
        EXPECT_FALSE(EmbeddedFile(c.name).empty()) << c.name;
        QImage image = BuiltInPicture(c.name);
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.name;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.name;
        // Equal cache keys show that the second call returned the same decoded image, not a new
        // decode.
        EXPECT_EQ(BuiltInPicture(c.name).cacheKey(), image.cacheKey()) << c.name << " is decoded once";
    }
    // Covers an unknown name, a known stem with an unsupported extension, a name with no
    // extension, and an empty name.
    for (const char* missing : {"missing.png", "logo.bmp", "logo", ""}) {
        EXPECT_TRUE(BuiltInPicture(missing).isNull()) << missing;
    }
}

TEST(BuiltInPicture, TipCodeHasAWhiteMargin) {
    QImage code = BuiltInPicture("tip_code.jpg");
    // The points sit 2 pixels inside each corner of the 260 by 268 picture: 257 is 260 - 3 and 265
    // is 268 - 3.
    for (QPoint corner : {QPoint(2, 2), QPoint(257, 2), QPoint(2, 265), QPoint(257, 265)}) {
        ExpectNear(code.pixel(corner), qRgb(255, 255, 255), 4, "corner");
    }
}

// Minimise: a light dash on a clear, a lighter and a still lighter ground.
// Close: a light cross on a clear, a red and a dark-red ground.
TEST(BuiltInPicture, CaptionButtonsShowALightMarkOnTheirGround) {
    // Pixel (1, 1) lies in the ground outside the mark, while (15, 15) is the centre of the 30 by
    // 30 button where the mark lies.
    auto ground = [](const char* name) { return BuiltInPicture(name).pixel(1, 1); };
    for (const char* name : {"minimise_normal.png", "minimise_hover.png", "minimise_pressed.png",
                             "close_normal.png", "close_hover.png", "close_pressed.png"}) {
        QRgb mark = BuiltInPicture(name).pixel(15, 15);
        EXPECT_EQ(qAlpha(mark), 255) << name;
        EXPECT_GT(std::min({qRed(mark), qGreen(mark), qBlue(mark)}), 220) << name;
    }
    EXPECT_EQ(qAlpha(ground("minimise_normal.png")), 0);
    EXPECT_LT(qAlpha(ground("minimise_normal.png")), qAlpha(ground("minimise_hover.png")));
    EXPECT_LT(qAlpha(ground("minimise_hover.png")), qAlpha(ground("minimise_pressed.png")));
    EXPECT_GT(qGray(ground("minimise_pressed.png")), 200);
    EXPECT_EQ(qAlpha(ground("close_normal.png")), 0);
    for (const char* red : {"close_hover.png", "close_pressed.png"}) {
        QRgb g = ground(red);
        EXPECT_EQ(qAlpha(g), 255) << red;
        // "Red" means red exceeds three times the larger of green and blue.
        EXPECT_GT(qRed(g), 3 * std::max(qGreen(g), qBlue(g))) << red;
    }
    // The hover ground must be clearly brighter red than the pressed one, by more than 40.
    EXPECT_GT(qRed(ground("close_hover.png")), qRed(ground("close_pressed.png")) + 40);
}

TEST(DecodeJpeg, GivesThePixelsThatWereEncoded) {
    struct Case {
        const char* name;
        JpegOptions options;
        Bytes halves;
        QRgb left, right;
    } cases[] = {
        {"colour", {}, {200, 30, 40, 20, 60, 220}, qRgb(200, 30, 40), qRgb(20, 60, 220)},
        {"progressive", {JCS_RGB, 3, true}, {200, 30, 40, 20, 60, 220}, qRgb(200, 30, 40), qRgb(20, 60, 220)},
        {"grey", {JCS_GRAYSCALE, 1, false}, {50, 180}, qRgb(50, 50, 50), qRgb(180, 180, 180)},
    };
    for (const Case& c : cases) {
        // Greyscale input is also expected to come out as RGB888, with each grey copied into all
        // three channels.
        QImage image = DecodeJpeg(EncodeJpeg(16, 16, Halves(16, 16, c.halves), c.options));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), QSize(16, 16)) << c.name;
        EXPECT_EQ(image.format(), QImage::Format_RGB888) << c.name;
        for (int y : {0, 7, 15}) {
            // Columns 3 and 12 are well away from the colour edge at x = 8. Quality 100 without
            // subsampling keeps them within 3.
            ExpectNear(image.pixel(3, y), c.left, 3, std::string(c.name) + " left");
            ExpectNear(image.pixel(12, y), c.right, 3, std::string(c.name) + " right");
        }
    }
}

TEST(DecodePng, GivesThePixelsThatWereEncoded) {
    struct Case {
        const char* name;
        png_uint_32 format;
        Bytes halves;
        QRgb left, right;
    } cases[] = {
        {"rgba", PNG_FORMAT_RGBA, {200, 30, 40, 255, 20, 60, 220, 90}, qRgba(200, 30, 40, 255), qRgba(20, 60, 220, 90)},
        {"clear", PNG_FORMAT_RGBA, {0, 0, 0, 0, 255, 255, 255, 1}, qRgba(0, 0, 0, 0), qRgba(255, 255, 255, 1)},
        {"rgb", PNG_FORMAT_RGB, {1, 2, 3, 250, 251, 252}, qRgb(1, 2, 3), qRgb(250, 251, 252)},
        {"grey", PNG_FORMAT_GRAY, {50, 180}, qRgb(50, 50, 50), qRgb(180, 180, 180)},
        {"grey and alpha", PNG_FORMAT_GA, {50, 128, 180, 255}, qRgba(50, 50, 50, 128), qRgb(180, 180, 180)},
    };
    for (const Case& c : cases) {
        // At width 4, columns 0 and 1 hold the left colour and columns 2 and 3 the right.
        QImage image = DecodePng(EncodePng(4, 3, c.format, Halves(4, 3, c.halves)));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), QSize(4, 3)) << c.name;
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888) << c.name;
        for (int y = 0; y < 3; ++y) {
            // pixel() would premultiply and unpremultiply; the stored bytes are exact.
            const std::uint8_t* row = image.constScanLine(y);
            // Reads the RGBA8888 bytes straight from the scan line. This keeps alpha 1 next to
            // white exact, where a premultiplied round trip would lose the colour.
            auto rgba = [&](int x) { return qRgba(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]); };
            EXPECT_EQ(rgba(0), c.left) << c.name;
            EXPECT_EQ(rgba(3), c.right) << c.name;
        }
    }
}

// A grey progressive JPEG of 1 + 8 * `coefficients` scans: the DC scan, then
// each AC coefficient on its own, sent a bit at a time from bit 7 down.
Bytes JpegOfManyScans(int coefficients) {
    // The DC scan carries every bit at once (Ss = Se = 0, Ah = Al = 0).
    std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}};
    for (int k = 1; k <= coefficients; ++k) {
        // The first scan of coefficient k sends only its top bit, with Ah = 0 and Al = 7. The loop
        // below then refines one bit per scan from bit 6 down to 0, which makes 8 scans per
        // coefficient.
        scans.push_back({1, {0}, k, k, 0, 7});
        for (int bit = 6; bit >= 0; --bit) scans.push_back({1, {0}, k, k, bit + 1, bit});
    }
    // Noise pixels give nonzero AC coefficients, so each scan has data to carry.
    return EncodeJpeg(16, 16, Garbage(256), {JCS_GRAYSCALE, 1, false, scans});
}

TEST(DecodeJpeg, RefusesMoreScansThanTheLimit) {
    // 62 coefficients give 497 scans and 63 give 505. The limit must lie in between, so the two
    // calls below fall on either side of it.
    static_assert(1 + 8 * 62 <= kMaxJpegScans && 1 + 8 * 63 > kMaxJpegScans);
    EXPECT_EQ(DecodeJpeg(JpegOfManyScans(62)).size(), QSize(16, 16));
    EXPECT_TRUE(DecodeJpeg(JpegOfManyScans(63)).isNull());
}

using Decoder = std::function<QImage(std::span<const std::uint8_t>)>;
// Wrapping both decoders in one function type lets a single case table mix JPEG and PNG inputs.
const Decoder kJpeg = [](std::span<const std::uint8_t> b) { return DecodeJpeg(b); };
const Decoder kPng = [](std::span<const std::uint8_t> b) { return DecodePng(b); };

TEST(Decoders, SizeLimitHoldsOnBothSides) {
    constexpr int kOver = kMaxPictureSide + 1;
    struct Case {
        const char* name;
        Decoder decode;
        Bytes bytes;
        bool decodes;
    } cases[] = {
        {"jpeg at the limit", kJpeg, EncodeJpeg(kMaxPictureSide, 1, Bytes(kMaxPictureSide * 3, 90)), true},
        {"jpeg too wide", kJpeg, EncodeJpeg(kOver, 1, Bytes(kOver * 3, 90)), false},
        {"jpeg too tall", kJpeg, EncodeJpeg(1, kOver, Bytes(kOver * 3, 90)), false},
        {"png at the limit", kPng, EncodePng(1, kMaxPictureSide, PNG_FORMAT_GRAY, Bytes(kMaxPictureSide, 90)), true},
        {"png too wide", kPng, EncodePng(kOver, 1, PNG_FORMAT_GRAY, Bytes(kOver, 90)), false},
        {"png too tall", kPng, EncodePng(1, kOver, PNG_FORMAT_GRAY, Bytes(kOver, 90)), false},
    };
    // A case passes when the image is non-null exactly when it is expected to decode.
    for (const Case& c : cases) EXPECT_EQ(!c.decode(c.bytes).isNull(), c.decodes) << c.name;
}

TEST(Decoders, BadInputGivesANullImage) {
    const Bytes jpeg = SmallJpeg();
    const Bytes png = SmallPng();
    Bytes png_bad_crc = png;
    // Byte 30 lies inside the IHDR CRC (29 to 32), so the header data stays intact and only the
    // checksum is wrong.
    png_bad_crc[30] ^= 0x55;
    // A valid CMYK JPEG, so the refusal comes from the colour space and not from broken data.
    Bytes jpeg_cmyk = EncodeJpeg(8, 8, Bytes(8 * 8 * 4, 100), {JCS_CMYK, 4, false});
    struct Case {
        const char* name;
        Decoder decode;
        Bytes bytes;
    } cases[] = {
        {"jpeg empty", kJpeg, {}},
        {"jpeg one byte", kJpeg, {0xff}},
        {"jpeg start marker only", kJpeg, {0xff, 0xd8}},
        {"jpeg garbage", kJpeg, Garbage(4000)},
        {"jpeg garbage after start marker", kJpeg, Garbage(4000, {0xff, 0xd8, 0xff})},
        {"jpeg cut in its tables", kJpeg, Truncated(jpeg, JpegMarker(jpeg, 0xda) / 2)},
        {"jpeg cut in its scan", kJpeg, Truncated(jpeg, JpegMarker(jpeg, 0xda) + 20)},
        {"jpeg without end marker", kJpeg, Truncated(jpeg, jpeg.size() - 2)},
        {"jpeg vast size, little data", kJpeg, WithJpegSize(jpeg, 60000, 60000)},
        {"jpeg zero height", kJpeg, WithJpegSize(jpeg, 16, 0)},
        {"jpeg cmyk", kJpeg, jpeg_cmyk},
        {"png given to jpeg", kJpeg, png},
        {"png empty", kPng, {}},
        {"png signature only", kPng, Truncated(png, 8)},
        {"png garbage", kPng, Garbage(4000)},
        {"png garbage after signature", kPng, Garbage(4000, Truncated(png, 8))},
        {"png cut in half", kPng, Truncated(png, png.size() / 2)},
        {"png cut in the data checksum", kPng, Truncated(png, png.size() - 14)},
        {"png vast size, little data", kPng, WithPngSize(png, 100000, 100000)},
        {"png zero width", kPng, WithPngSize(png, 0, 16)},
        {"png header checksum wrong", kPng, png_bad_crc},
        {"jpeg given to png", kPng, jpeg},
    };
    // Every case, including a valid file handed to the wrong decoder, must give a null image.
    for (const Case& c : cases) EXPECT_TRUE(c.decode(c.bytes).isNull()) << c.name;
}

// Every byte of a small picture spoilt in turn: the decoders may refuse or
// may decode, but never read out of bounds or give a picture of a wrong size.
TEST(Decoders, SurviveEverySpoiltByte) {
    struct Case {
        const char* name;
        Decoder decode;
        Bytes bytes;
    } cases[] = {{"jpeg", kJpeg, SmallJpeg()}, {"png", kPng, SmallPng()}};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            // Flips the lowest bit, the highest bit and every bit of each byte in turn.
            for (std::uint8_t flip : {0x01, 0x80, 0xff}) {
                Bytes spoilt = c.bytes;
                spoilt[i] ^= flip;
                QImage image = c.decode(spoilt);
                // A spoilt file may still decode. When it does, only the side limit is checked.
                if (!image.isNull()) {
                    EXPECT_LE(image.width(), kMaxPictureSide) << c.name << " byte " << i;
                    EXPECT_LE(image.height(), kMaxPictureSide) << c.name << " byte " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vw
