/*
 * These tests check ParseWaveImage, which locates the format fields and the audio bytes inside an
 * in-memory RIFF WAVE image. They build images from little-endian writers. Riff puts chunks after
 * a twelve-byte header and fills in its size. Chunk, Fmt and Data write headers whose declared
 * size may differ from the bytes appended. That lets cases declare more than remains, use odd
 * sizes with or without pad bytes, and reach sizes near 2^32. Each case expects the data view's
 * offset and length within the image, or a refusal.
 */
#include "base/wave_chunks.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes are written lowest first. For example, 16000 at width 4 gives 80 3E 00 00.
void PutLe(Bytes& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The declared size and the appended body are independent. Chunk("LIST", 5, 6) declares 5 and
// appends 6, the sixth being the pad byte an odd size needs.
Bytes Chunk(const char* tag, std::uint32_t declared, std::size_t bodyLength, std::uint8_t fill = 0x5A) {
    Bytes out(tag, tag + 4);
    PutLe(out, declared, 4);
    out.insert(out.end(), bodyLength, fill);
    return out;
}

// This writes a PCM, mono, 16-bit fmt chunk with byte rate rate * 2 and block align 2. A declared
// size above 16 appends zeros, so Fmt(18) is 26 bytes long. Fmt(17) gets its pad byte from the
// caller.
Bytes Fmt(std::uint32_t declared = 16, std::uint32_t rate = 16000) {
    Bytes out = {'f', 'm', 't', ' '};
    PutLe(out, declared, 4);
    PutLe(out, 1, 2);
    PutLe(out, 1, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    if (declared > 16) out.insert(out.end(), declared - 16, 0);
    return out;
}

// Audio bytes are filled with 0xA5 so they differ from Chunk's default 0x5A.
Bytes Data(std::uint32_t declared, std::size_t bodyLength) { return Chunk("data", declared, bodyLength, 0xA5); }

// The size field is the total length less 8. For example, Riff({Fmt(), Data(3, 3)}) is 12 + 24 +
// 11 = 47 bytes with size 39, and its audio starts at 12 + 24 + 8 = 44.
Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(out.data() + 8, form, 4);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);  // little-endian host
    return out;
}

// offset counts from the image's first byte to the first audio byte, and length is the view's
// size.
struct Expected {
    std::size_t offset;
    std::size_t length;
};

struct Case {
    std::string name;
    Bytes image;
    std::optional<Expected> data;  // nullopt: refused
};

TEST(ParseWaveImage, WalksChunksWithinTheImage) {
    // Only the tag is changed, from "RIFF" to "XIFF", so the rest still parses.
    Bytes renamed = Riff({Fmt(), Data(4, 4)});
    renamed[0] = 'X';
    // The size field is zeroed while the chunks stay intact. The expected {44, 4} shows the walk
    // is bounded by the image length, not by this field.
    Bytes zeroRiffSize = Riff({Fmt(), Data(4, 4)});
    std::memset(zeroRiffSize.data() + 4, 0, 4);
    // 35 bytes ends one byte before the 24-byte fmt chunk would finish at 36.
    Bytes tooShort = Riff({Fmt(), Data(4, 4)});
    tooShort.resize(35);

    // Worked offsets: Fmt(18) puts data at 12 + 26 + 8 = 46, a padded 5-byte LIST puts it at 12 +
    // 24 + 14 + 8 = 58, and data first puts it at 20. A data size past the end is cut to the bytes
    // remaining, but only when fmt was already read. The first data chunk decides, so an empty one
    // refuses the image.
    const std::vector<Case> cases = {
        {"header as the program builds it, 3 audio bytes", Riff({Fmt(), Data(3, 3)}), Expected{44, 3}},
        {"header alone: empty data", Riff({Fmt(), Data(0, 0)}), std::nullopt},
        {"35 bytes", tooShort, std::nullopt},
        {"empty image", {}, std::nullopt},
        {"not RIFF", renamed, std::nullopt},
        {"not WAVE", Riff({Fmt(), Data(4, 4)}, "AVI "), std::nullopt},
        {"RIFF size field is ignored", zeroRiffSize, Expected{44, 4}},
        {"no fmt", Riff({Chunk("LIST", 20, 20), Data(8, 8)}), std::nullopt},
        {"no data", Riff({Fmt(), Chunk("LIST", 20, 20)}), std::nullopt},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", 14, 14), Data(4, 4)}), std::nullopt},
        {"fmt of 18 bytes", Riff({Fmt(18), Data(4, 4)}), Expected{46, 4}},
        {"fmt after data", Riff({Data(6, 6), Fmt()}), Expected{20, 6}},
        {"odd chunk padded before data", Riff({Fmt(), Chunk("LIST", 5, 6), Data(4, 4)}), Expected{58, 4}},
        {"odd fmt padded", Riff({Fmt(17), Bytes{0}, Data(4, 4)}), Expected{46, 4}},
        {"odd data before fmt, padded", Riff({Data(3, 4), Fmt()}), Expected{20, 3}},
        {"last chunk odd without its pad byte", Riff({Data(4, 4), Chunk("LIST", 5, 5)}), std::nullopt},
        {"data declares one byte more than remains", Riff({Fmt(), Data(5, 4)}), Expected{44, 4}},
        {"data declares 0xFFFFFFFF", Riff({Fmt(), Data(0xFFFFFFFF, 10)}), Expected{44, 10}},
        {"data declares 0xFFFFFFFF before fmt", Riff({Data(0xFFFFFFFF, 10), Fmt()}), std::nullopt},
        {"data header with nothing after it", Riff({Fmt(), Data(4, 0)}), std::nullopt},
        {"first data empty, second not", Riff({Fmt(), Data(0, 0), Data(4, 4)}), std::nullopt},
        // Padded, 0xFFFFFFFF reaches 2^32: a 32-bit walk would wrap onto the data header that follows.
        {"chunk of 0xFFFFFFFF before data", Riff({Fmt(), Chunk("LIST", 0xFFFFFFFF, 0), Data(4, 4)}), std::nullopt},
        {"chunk of 0xFFFFFFFE before data", Riff({Fmt(), Chunk("LIST", 0xFFFFFFFE, 8), Data(4, 4)}), std::nullopt},
        {"chunk one byte over what remains", Riff({Fmt(), Chunk("LIST", 21, 20)}), std::nullopt},
        {"fmt of 0xFFFFFFFF", Riff({Chunk("fmt ", 0xFFFFFFFF, 16), Data(4, 4)}), std::nullopt},
        {"fmt cut short by the end", Riff({Data(4, 4), Chunk("fmt ", 16, 10)}), std::nullopt},
        {"chunk header cut short", Riff({Fmt(), Bytes{'d', 'a', 't', 'a', 4}}), std::nullopt},
    };
    for (const Case& c : cases) {
        // An exactly sized copy, so reading past the end trips the address sanitizer.
        const Bytes image = c.image;
        const std::optional<WaveView> view = ParseWaveImage(image);
        // A mismatch in presence ends the test, since the offset checks would then read a missing
        // value.
        ASSERT_EQ(view.has_value(), c.data.has_value()) << c.name;
        if (!view) continue;
        // The offset comes from pointer difference, so the view must point into `image` itself.
        EXPECT_EQ(static_cast<std::size_t>(view->data.data() - image.data()), c.data->offset) << c.name;
        EXPECT_EQ(view->data.size(), c.data->length) << c.name;
    }
}

// Of two fmt chunks, the first one's values are returned: 8000 wins over 44100. Its byte rate is
// 16000 because Fmt writes rate * 2.
TEST(ParseWaveImage, ReadsTheFirstFmtChunk) {
    const Bytes image = Riff({Fmt(16, 8000), Fmt(16, 44100), Data(2, 2)});
    const std::optional<WaveView> view = ParseWaveImage(image);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->format.formatTag, 1);
    EXPECT_EQ(view->format.channels, 1);
    EXPECT_EQ(view->format.sampleRate, 8000u);
    EXPECT_EQ(view->format.byteRate, 16000u);
    EXPECT_EQ(view->format.blockAlign, 2);
    EXPECT_EQ(view->format.bitsPerSample, 16);
    EXPECT_EQ(view->data.size(), 2u);
}

}  // namespace
}  // namespace vw
