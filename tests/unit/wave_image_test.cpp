#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::Bytes;
using test::Started;
using Image = std::vector<std::uint8_t>;

Image Slice(const Image& image, std::size_t from, std::size_t to) {
    return Image(image.begin() + static_cast<long>(from), image.begin() + static_cast<long>(to));
}

TEST(BuildWaveImage, HeaderBytes) {
    const Image empty16k = Bytes({0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56,
                                  0x45, 0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x01, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00, 0x02,
                                  0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00});
    const Image rate8k = Bytes({0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00});
    const Image rate16k = Bytes({0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00});
    struct Case {
        const char* name;
        int formatSelection;
        std::size_t audioLength;
        Image riffSize, rateBytes, dataSize;
    } cases[] = {
        {"empty, 16 kHz", 1, 0, Bytes({0x24, 0, 0, 0}), rate16k, Bytes({0, 0, 0, 0})},
        {"empty, 8 kHz", 0, 0, Bytes({0x24, 0, 0, 0}), rate8k, Bytes({0, 0, 0, 0})},
        {"three bytes, no pad", 1, 3, Bytes({0x27, 0, 0, 0}), rate16k, Bytes({3, 0, 0, 0})},
        {"one second at 16 kHz", 1, 32000, Bytes({0x24, 0x7D, 0, 0}), rate16k, Bytes({0x00, 0x7D, 0, 0})},
        {"no format selected: 16 kHz", -1, 5, Bytes({0x29, 0, 0, 0}), rate16k, Bytes({5, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        Started s;
        s.platform.Control(组合框_音频格式).selection = c.formatSelection;
        Image audio(c.audioLength);
        for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const Image before = audio;

        const WaveImage built = BuildWaveImage(s.app, audio);
        const Image image(built.span().begin(), built.span().end());

        ASSERT_EQ(image.size(), 44 + c.audioLength) << c.name;
        if (c.audioLength == 0 && c.formatSelection == 1) {
            EXPECT_EQ(image, empty16k) << c.name;
        }
        EXPECT_EQ(Slice(image, 0, 4), Slice(empty16k, 0, 4)) << c.name;
        EXPECT_EQ(Slice(image, 4, 8), c.riffSize) << c.name;
        EXPECT_EQ(Slice(image, 8, 24), Slice(empty16k, 8, 24)) << c.name;
        EXPECT_EQ(Slice(image, 24, 32), c.rateBytes) << c.name;
        EXPECT_EQ(Slice(image, 32, 40), Slice(empty16k, 32, 40)) << c.name;
        EXPECT_EQ(Slice(image, 40, 44), c.dataSize) << c.name;
        EXPECT_EQ(Slice(image, 44, image.size()), audio) << c.name;
        EXPECT_EQ(audio, before) << c.name;
        ASSERT_EQ(s.platform.playedImages.size(), 1u) << c.name;
        EXPECT_EQ(s.platform.playedImages[0], image) << c.name;
    }
}

// The collection's block becomes the image in place: the header goes into the
// space kept in front, the audio is not moved, and the player shares the block.
TEST(BuildWaveImage, HeaderGoesIntoTheBlockInPlace) {
    struct Case {
        const char* name;
        Image audio;
    } cases[] = {
        {"no audio, no block", {}},
        {"three bytes", {0x01, 0x02, 0x03}},
    };
    for (const auto& c : cases) {
        Started s;
        MallocBlock block;
        if (!c.audio.empty()) {
            block.reset(static_cast<std::uint8_t*>(std::malloc(kWaveHeaderSize + c.audio.size())));
            std::memcpy(block.get() + kWaveHeaderSize, c.audio.data(), c.audio.size());
        }
        const std::uint8_t* const where = block.get();

        const WaveImage image = BuildWaveImage(s.app, std::move(block), c.audio.size());

        if (where != nullptr) {
            EXPECT_EQ(image.span().data(), where) << c.name;
        }
        const Image bytes(image.span().begin(), image.span().end());
        ASSERT_EQ(bytes.size(), kWaveHeaderSize + c.audio.size()) << c.name;
        EXPECT_EQ(bytes[40], c.audio.size()) << c.name;
        EXPECT_EQ(Slice(bytes, kWaveHeaderSize, bytes.size()), c.audio) << c.name;
        ASSERT_EQ(s.platform.playedImages.size(), 1u) << c.name;
        EXPECT_EQ(s.platform.playedImages[0], bytes) << c.name;
    }
}

}  // namespace
}  // namespace vw
