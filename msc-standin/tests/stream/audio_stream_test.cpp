// The stand-in's audio stream driven directly with tones, as the engine's
// worker feeds it: pieces of uneven size at 22,050 Hz, each fetched before
// the next is appended, then the end of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "audio_stream.h"
#include "msc/msc.h"
#include "msc_codes.h"

namespace {

constexpr int kEngineRate = 22050;
// 50 ms, the engine's buffer, between odd sizes that split the resampler's
// work anywhere.
constexpr std::size_t kPieceSizes[] = {1102, 1, 333, 4410, 1102, 17, 2205, 1102};

struct Output {
    std::vector<int16_t> samples;
    std::size_t pieces = 0;
    bool complete = false;
};

Output Stream(const std::vector<int16_t>& input, int rate, bool background = false) {
    msc::AudioStream stream(kEngineRate, rate, background);
    Output out;
    std::vector<char> piece;
    auto fetch = [&] {
        const msc::AudioStream::Fetched f = stream.Fetch(piece, std::chrono::milliseconds(0));
        EXPECT_EQ(f.error, MSC_SUCCESS);
        EXPECT_FALSE(out.complete) << "nothing after the last piece";
        out.complete = f.status == MSC_TTS_STATUS_COMPLETE;
        if (piece.empty()) return;
        ++out.pieces;
        const std::size_t at = out.samples.size();
        out.samples.resize(at + piece.size() / 2);
        std::memcpy(out.samples.data() + at, piece.data(), piece.size());
    };
    fetch();  // as a caller polling before the engine's first buffer does
    for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
        const std::size_t count = std::min(kPieceSizes[i % std::size(kPieceSizes)], input.size() - at);
        stream.Append(input.data() + at, count);
        at += count;
        fetch();
    }
    stream.Finish(MSC_SUCCESS);
    fetch();
    return out;
}

std::vector<int16_t> Tone(double hz, double amplitude, double seconds) {
    std::vector<int16_t> samples(static_cast<std::size_t>(seconds * kEngineRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kEngineRate)));
    return samples;
}

// Amplitude of the hz component over [from, from + count), a whole number of
// its periods, so that nothing else leaks into it.
double Amplitude(const std::vector<int16_t>& s, std::size_t from, std::size_t count, double hz, int rate) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(s[from + i]) * std::polar(1.0, -2 * std::numbers::pi * hz * double(i) / rate);
    return 2 * std::abs(sum) / double(count);
}

double Rms(const std::vector<int16_t>& s, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

// Largest step between neighbouring samples, with the silence before and
// after when asked: a click anywhere, a lost tail or a seam between pieces
// shows here.
int LargestStep(const std::vector<int16_t>& s, bool silenceAround) {
    int largest = silenceAround && !s.empty() ? std::max(std::abs(s.front()), std::abs(s.back())) : 0;
    for (std::size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return largest;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

struct ToneCase {
    const char* name;
    int rate;
    double hz;
    bool passband;  // else stopband
};

TEST(AudioStreamQuality, TonesThroughTheResampler) {
    const ToneCase cases[] = {
        {"16 kHz, 1 kHz", 16000, 1000, true}, {"16 kHz, 6 kHz", 16000, 6000, true},
        {"16 kHz, 9 kHz", 16000, 9000, false}, {"8 kHz, 1 kHz", 8000, 1000, true},
        {"8 kHz, 3 kHz", 8000, 3000, true},    {"8 kHz, 5 kHz", 8000, 5000, false},
    };
    constexpr double kAmplitude = 29000;
    constexpr double kSeconds = 2;  // a whole number of periods of every tone
    for (const ToneCase& c : cases) {
        const Output out = Stream(Tone(c.hz, kAmplitude, kSeconds), c.rate);
        ASSERT_TRUE(out.complete) << c.name;
        EXPECT_GT(out.pieces, 20u) << c.name;
        EXPECT_NEAR(double(out.samples.size()), kSeconds * c.rate, 1) << c.name << ": length kept";
        // One steady second from the middle.
        const std::size_t from = std::size_t(c.rate) / 2, count = std::size_t(c.rate);
        if (c.passband) {
            const double level = Db(Amplitude(out.samples, from, count, c.hz, c.rate) / kAmplitude);
            EXPECT_NEAR(level, 0, 0.1) << c.name << ": level in dB";
            const double ownStep = 2 * kAmplitude * std::sin(std::numbers::pi * c.hz / c.rate);
            EXPECT_LE(LargestStep(out.samples, true), ownStep * 1.01 + 2) << c.name << ": a click";
        } else {
            const double level = Db(Rms(out.samples, from, count) / (kAmplitude / std::sqrt(2.0)));
            EXPECT_LE(level, -90) << c.name << ": what is left, in dB";
        }
    }
}

TEST(AudioStreamQuality, BackgroundBedRunsOnAcrossPieces) {
    for (int rate : {8000, 16000}) {
        const Output out = Stream(std::vector<int16_t>(3 * kEngineRate, 0), rate, true);
        ASSERT_TRUE(out.complete) << rate;
        EXPECT_GT(Rms(out.samples, 0, out.samples.size()), 50) << rate << ": audible";
        // The chord (partials up to 294 Hz, about 800 together) cannot move
        // further than this from one sample to the next; restarting it at a
        // piece would. It stops with the voice, so its ends are not judged.
        EXPECT_LE(LargestStep(out.samples, false), 2 * std::numbers::pi * 294 * 800 / rate) << rate;
    }
}

TEST(AudioStreamQuality, CancelledStreamEndsWithoutItsTail) {
    msc::AudioStream stream(kEngineRate, 16000, false);
    const std::vector<int16_t> tone = Tone(1000, 10000, 0.5);
    stream.Append(tone.data(), tone.size());
    std::vector<char> piece;
    stream.Fetch(piece, std::chrono::milliseconds(0));
    const std::size_t before = piece.size();
    stream.Cancel();
    EXPECT_TRUE(stream.Cancelled());
    stream.Finish(MSC_SUCCESS);
    const msc::AudioStream::Fetched f = stream.Fetch(piece, std::chrono::milliseconds(0));
    EXPECT_EQ(f.status, MSC_TTS_STATUS_COMPLETE);
    EXPECT_TRUE(piece.empty()) << "the tail of a cancelled text is dropped";
    EXPECT_GT(before, 0u);
}

}  // namespace
