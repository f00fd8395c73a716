#include "audio_stream.h"

#include <soxr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>

#include "msc/msc.h"
#include "msc_codes.h"

namespace msc {

static_assert(std::endian::native == std::endian::little, "pieces are handed out as stored");

namespace {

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

// One continuous stream from the engine's rate to the session's, fed as the
// engine delivers. 16-bit in and out lets the library convert to and from its
// 32-bit float arithmetic itself, which is cheaper than doing it here; no
// dither, so silence stays silent and the output depends on the input alone.
class AudioStream::Resampler {
public:
    Resampler(int from, int to) {
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(from, to, 1, &error, &io, &quality, nullptr);
        if (error || !soxr_) throw std::bad_alloc();
        ratio_ = static_cast<double>(to) / from;
    }
    ~Resampler() { soxr_delete(soxr_); }
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Replaces out with the output for these samples, or with the delayed
    // tail when samples is null.
    void Process(const int16_t* samples, std::size_t count, std::vector<int16_t>& out) {
        out.resize(static_cast<std::size_t>(static_cast<double>(count) * ratio_) + 64);
        std::size_t produced = 0;
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            const soxr_error_t error = soxr_process(soxr_, samples, count, samples ? &used : nullptr,
                                                    out.data() + produced, out.size() - produced, &made);
            if (error) throw std::bad_alloc();
            produced += made;
            if (samples) {
                samples += used;
                count -= used;
                if (count == 0) break;
            } else if (made == 0) {
                break;
            }
            if (produced == out.size()) out.resize(out.size() * 2);
        }
        out.resize(produced);
    }

private:
    soxr_t soxr_ = nullptr;
    double ratio_ = 1;
};

AudioStream::AudioStream(int engineRate, int outputRate, bool background)
    : outputRate_(outputRate),
      background_(background),
      resampler_(std::make_unique<Resampler>(engineRate, outputRate)) {}

AudioStream::~AudioStream() = default;

void AudioStream::Append(const int16_t* samples, std::size_t count) {
    if (count == 0) return;
    resampler_->Process(samples, count, converted_);
    Deliver(false, MSC_SUCCESS);
}

void AudioStream::Finish(int32_t error) {
    converted_.clear();
    if (!Cancelled()) resampler_->Process(nullptr, 0, converted_);
    Deliver(true, error);
}

void AudioStream::Deliver(bool last, int32_t error) {
    if (background_) MixBackground(converted_.data(), converted_.size(), delivered_, outputRate_);
    delivered_ += converted_.size();
    const std::size_t bytes = converted_.size() * sizeof(int16_t);
    {
        std::lock_guard lock(mutex_);
        const std::size_t at = pending_.size();
        pending_.resize(at + bytes);
        if (bytes > 0) std::memcpy(pending_.data() + at, converted_.data(), bytes);
        if (last) {
            finished_ = true;
            error_ = error;
        }
    }
    ready_.notify_all();
}

void AudioStream::Cancel() {
    cancelled_.store(true, std::memory_order_relaxed);
    ready_.notify_all();
}

AudioStream::Fetched AudioStream::Fetch(std::vector<char>& piece, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    auto deliverable = [this] { return !pending_.empty() || finished_; };
    if (!deliverable()) ready_.wait_for(lock, wait, deliverable);
    // The previous piece's memory takes the next audio.
    piece.swap(pending_);
    pending_.clear();
    if (!finished_) return {MSC_TTS_STATUS_CONTINUE, MSC_SUCCESS};
    return {MSC_TTS_STATUS_COMPLETE, error_};
}

}  // namespace msc
