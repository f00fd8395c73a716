/*
 * Tests for building a WAV image from a block laid out the way the collection leaves it, with
 * empty header room ahead of the audio. The first test checks FinishWaveImage byte field by byte
 * field against a reference empty image, and checks that it reuses the block. The second checks
 * that BuildWaveImage takes its rate from the selected format and hands exactly its result to the
 * player.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/wave_image.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::Bytes;
using test::Started;
using Image = std::vector<std::uint8_t>;

// Copies the half-open range [from, to), so a single header field can be compared and printed on
// failure.
Image Slice(const Image& image, std::size_t from, std::size_t to) {
    return Image(image.begin() + static_cast<long>(from), image.begin() + static_cast<long>(to));
}

Image Of(const WaveImage& image) { return Image(image.span().begin(), image.span().end()); }

// `audio` behind room for the header, as the collection leaves it; null when empty.
MallocBlock CollectedBlock(const Image& audio) {
    // Empty audio yields no block at all, which is why the pointer check below is skipped for
    // zero-length cases.
    if (audio.empty()) return nullptr;
    // The header room is not initialised here; the expectations below cover every header byte.
    MallocBlock block(static_cast<std::uint8_t*>(std::malloc(kWaveHeaderSize + audio.size())));
    std::memcpy(block.get() + kWaveHeaderSize, audio.data(), audio.size());
    return block;
}

// The header goes into the room kept in front of the audio: the audio is
// neither moved nor changed, and the block becomes the image.
TEST(FinishWaveImage, HeaderBytesInPlace) {
    // Reference image for no audio at 16 kHz; fields that depend on neither rate nor length are
    // checked against its slices in every case.
    const Image empty16k = Bytes({0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56,
                                  0x45, 0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0x01, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00, 0x02,
                                  0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00});
    const Image rate8k = Bytes({0x40, 0x1F, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00});
    const Image rate16k = Bytes({0x80, 0x3E, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x00});
    // Each case gives the expected bytes of the three fields that vary: offsets 4 to 8, 24 to 32
    // and 40 to 44.
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::size_t audioLength;
        Image riffSize, rateBytes, dataSize;
    } cases[] = {
        {"empty, 16 kHz", 16000, 0, Bytes({0x24, 0, 0, 0}), rate16k, Bytes({0, 0, 0, 0})},
        {"empty, 8 kHz", 8000, 0, Bytes({0x24, 0, 0, 0}), rate8k, Bytes({0, 0, 0, 0})},
        {"three bytes, no pad", 16000, 3, Bytes({0x27, 0, 0, 0}), rate16k, Bytes({3, 0, 0, 0})},
        {"one second at 16 kHz", 16000, 32000, Bytes({0x24, 0x7D, 0, 0}), rate16k, Bytes({0x00, 0x7D, 0, 0})},
    };
    for (const auto& c : cases) {
        Image audio(c.audioLength);
        // A varying pattern, so that a shifted or overwritten audio byte shows up in the last
        // comparison.
        for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i * 7 + 1);
        MallocBlock block = CollectedBlock(audio);
        // Recorded before the move, so the test can show that the image lives in the same memory
        // rather than in a copy.
        const std::uint8_t* const where = block.get();

        const WaveImage finished = FinishWaveImage(std::move(block), audio.size(), c.rate);
        const Image image = Of(finished);

        if (where != nullptr) {
            EXPECT_EQ(finished.span().data(), where) << c.name;
        }
        ASSERT_EQ(image.size(), kWaveHeaderSize + c.audioLength) << c.name;
        if (c.audioLength == 0 && c.rate == 16000) {
            EXPECT_EQ(image, empty16k) << c.name;
        }
        EXPECT_EQ(Slice(image, 0, 4), Slice(empty16k, 0, 4)) << c.name;
        EXPECT_EQ(Slice(image, 4, 8), c.riffSize) << c.name;
        EXPECT_EQ(Slice(image, 8, 24), Slice(empty16k, 8, 24)) << c.name;
        EXPECT_EQ(Slice(image, 24, 32), c.rateBytes) << c.name;
        EXPECT_EQ(Slice(image, 32, 40), Slice(empty16k, 32, 40)) << c.name;
        EXPECT_EQ(Slice(image, 40, 44), c.dataSize) << c.name;
        // Everything after the header must be the audio, unchanged.
        EXPECT_EQ(Slice(image, 44, image.size()), audio) << c.name;
    }
}

// The routine takes the rate from the audio format list and hands the very
// image it returns to the player.
TEST(BuildWaveImage, RateOfTheFormatListAndTheImagePlayed) {
    struct Case {
        const char* name;
        int formatSelection;
        std::uint32_t rate;
    } cases[] = {
        {"8 kHz", 0, 8000},
        {"16 kHz", 1, 16000},
        {"no format selected: 16 kHz", -1, 16000},
    };
    const Image audio = {0x01, 0x02, 0x03};
    for (const auto& c : cases) {
        // A fresh fixture per case, so the player's record holds only this case's image.
        Started s;
        // A selection of -1 stands for nothing selected, which these expectations tie to 16000.
        s.platform.Control(组合框_音频格式).selection = c.formatSelection;

        const WaveImage image = BuildWaveImage(s.app, CollectedBlock(audio), audio.size());

        // The expected bytes come from FinishWaveImage on a separate, identical block at the rate
        // the case names.
        EXPECT_EQ(Of(image), Of(FinishWaveImage(CollectedBlock(audio), audio.size(), c.rate))) << c.name;
        ASSERT_EQ(s.platform.playedImages.size(), 1u) << c.name;
        EXPECT_EQ(s.platform.playedImages[0], Of(image)) << c.name;
    }
}

}  // namespace
}  // namespace vw
