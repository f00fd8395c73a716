#include "audio_stream.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <numeric>

#include "converter_pool.h"
#include "msc/msc.h"
#include "msc_codes.h"

namespace msc {

static_assert(std::endian::native == std::endian::little, "pieces are handed out as stored");

namespace {

// Flat within 0.05 dB up to 85% of the output's Nyquist frequency, and a
// quarter cheaper than the next quality up, which is no flatter there.
constexpr int kResamplerQuality = 4;

SpeexResamplerState* NewResampler(int from, int to) {
    int err = 0;
    return speex_resampler_init(1, static_cast<spx_uint32_t>(from), static_cast<spx_uint32_t>(to),
                                kResamplerQuality, &err);
}

// A soft, slowly swelling chord well below the voice.
void MixBackground(int16_t* out, std::size_t count, uint64_t first, int rate) {
    struct Partial {
        double hz;
        double amplitude;
    };
    constexpr Partial kChord[] = {{98.00, 220}, {196.00, 240}, {246.94, 180}, {293.66, 160}};
    constexpr double kSwellHz = 0.2;
    constexpr double kTwoPi = 6.283185307179586;
    auto rotor = [&](double hz, uint64_t index) {
        return std::polar(1.0, kTwoPi * std::fmod(static_cast<double>(index) * hz / rate, 1.0));
    };
    std::vector<double> bed(count, 0.0);
    for (const Partial& p : kChord) {
        std::complex<double> z = rotor(p.hz, first);
        const std::complex<double> step = rotor(p.hz, 1);
        for (double& s : bed) {
            s += p.amplitude * z.imag();
            z *= step;
        }
    }
    std::complex<double> swell = rotor(kSwellHz, first);
    const std::complex<double> swellStep = rotor(kSwellHz, 1);
    for (std::size_t i = 0; i < count; ++i) {
        const double mixed = out[i] + bed[i] * (0.65 + 0.35 * swell.imag());
        out[i] = static_cast<int16_t>(std::clamp(std::lround(mixed), -32768L, 32767L));
        swell *= swellStep;
    }
}

}  // namespace

struct AudioStream::Block {
    std::vector<int16_t> input;  // prime frames, then the block's own samples
    std::size_t skip = 0;        // output samples that belong to the prime
    std::size_t keep = 0;        // output samples that belong to the block
    uint64_t firstOutput = 0;    // stream position of the first kept sample
    std::vector<int16_t> output;
    bool ready = false;
};

AudioStream::AudioStream(int engineRate, int outputRate, bool background)
    : engineRate_(engineRate), outputRate_(outputRate), background_(background) {
    const int g = std::gcd(engineRate, outputRate);
    inFrame_ = static_cast<std::size_t>(engineRate / g);
    outFrame_ = static_cast<std::size_t>(outputRate / g);
    if (SpeexResamplerState* r = NewResampler(engineRate, outputRate)) {
        latency_ = static_cast<std::size_t>(speex_resampler_get_input_latency(r));
        speex_resampler_destroy(r);
    }
    // The filter spans about twice the latency; the prime must cover it.
    primeFrames_ = (2 * latency_ + 2) / inFrame_ + 1;
    // About a second of engine audio per block.
    blockFrames_ = std::max<std::size_t>(1, static_cast<std::size_t>(engineRate) / inFrame_);
}

void AudioStream::Append(const int16_t* samples, std::size_t count) {
    anyInput_ = true;
    pending_.insert(pending_.end(), samples, samples + count);
    const std::size_t blockSamples = blockFrames_ * inFrame_;
    std::size_t used = 0;
    while (pending_.size() - used >= blockSamples) {
        std::vector<int16_t> input(prime_);
        input.insert(input.end(), pending_.begin() + static_cast<std::ptrdiff_t>(used),
                     pending_.begin() + static_cast<std::ptrdiff_t>(used + blockSamples));
        used += blockSamples;
        Submit(std::move(input), blockSamples);
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void AudioStream::Finish(int32_t error) {
    if (anyInput_ && !Cancelled()) {
        // Trailing zeros push the resampler's delayed tail out.
        const std::size_t own = pending_.size() + latency_;
        const std::size_t padded = (own + inFrame_ - 1) / inFrame_ * inFrame_;
        std::vector<int16_t> input(prime_);
        input.insert(input.end(), pending_.begin(), pending_.end());
        input.resize(prime_.size() + padded, 0);
        pending_.clear();
        Submit(std::move(input), padded);
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
    }
    ready_.notify_all();
}

void AudioStream::Submit(std::vector<int16_t> input, std::size_t ownSamples) {
    auto block = std::make_shared<Block>();
    block->skip = prime_.size() / inFrame_ * outFrame_;
    block->keep = ownSamples / inFrame_ * outFrame_;
    block->firstOutput = nextOutput_;
    nextOutput_ += block->keep;
    const std::size_t primeSamples = primeFrames_ * inFrame_;
    if (input.size() >= primeSamples)
        prime_.assign(input.end() - static_cast<std::ptrdiff_t>(primeSamples), input.end());
    block->input = std::move(input);
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(block);
    }
    PostConversion([self = shared_from_this(), block] {
        if (!self->Cancelled()) self->Convert(*block);
        block->input = {};
        {
            std::lock_guard lock(self->mutex_);
            block->ready = true;
        }
        self->ready_.notify_all();
    });
}

void AudioStream::Convert(Block& block) const {
    std::vector<int16_t> out(block.skip + block.keep + outFrame_);
    std::size_t produced = 0;
    if (SpeexResamplerState* r = NewResampler(engineRate_, outputRate_)) {
        std::size_t consumed = 0;
        while (consumed < block.input.size() && produced < out.size()) {
            spx_uint32_t inLen = static_cast<spx_uint32_t>(block.input.size() - consumed);
            spx_uint32_t outLen = static_cast<spx_uint32_t>(out.size() - produced);
            speex_resampler_process_int(r, 0, block.input.data() + consumed, &inLen,
                                        out.data() + produced, &outLen);
            if (inLen == 0 && outLen == 0) break;
            consumed += inLen;
            produced += outLen;
        }
        speex_resampler_destroy(r);
    }
    out.resize(std::max(produced, block.skip + block.keep), 0);
    block.output.assign(out.begin() + static_cast<std::ptrdiff_t>(block.skip),
                        out.begin() + static_cast<std::ptrdiff_t>(block.skip + block.keep));
    if (background_) MixBackground(block.output.data(), block.output.size(), block.firstOutput, outputRate_);
}

void AudioStream::Cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
    ready_.notify_all();
}

AudioStream::Fetched AudioStream::Fetch(std::vector<char>& piece, std::chrono::milliseconds wait) {
    std::vector<std::shared_ptr<Block>> taken;
    bool complete = false;
    int32_t error = MSC_SUCCESS;
    {
        std::unique_lock lock(mutex_);
        auto deliverable = [this] {
            return (!blocks_.empty() && blocks_.front()->ready) || (finished_ && blocks_.empty());
        };
        if (!deliverable()) ready_.wait_for(lock, wait, deliverable);
        while (!blocks_.empty() && blocks_.front()->ready) {
            taken.push_back(std::move(blocks_.front()));
            blocks_.pop_front();
        }
        complete = finished_ && blocks_.empty();
        if (complete) error = error_;
    }
    std::size_t bytes = 0;
    for (const auto& b : taken) bytes += b->output.size() * sizeof(int16_t);
    piece.resize(bytes);
    std::size_t at = 0;
    for (const auto& b : taken) {
        std::memcpy(piece.data() + at, b->output.data(), b->output.size() * sizeof(int16_t));
        at += b->output.size() * sizeof(int16_t);
    }
    return {complete ? MSC_TTS_STATUS_COMPLETE : MSC_TTS_STATUS_CONTINUE, error};
}

}  // namespace msc
