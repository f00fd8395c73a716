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

// One continuous stream from the engine's rate to the session's, fed what
// each fetch takes. 16-bit in and out lets the library convert to and from its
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

    // Resamples these samples onto the output.
    void Process(const int16_t* samples, std::size_t count) {
        // Slices about the size of an engine buffer keep the library's work
        // in the cache however much the caller lets pile up.
        constexpr std::size_t kSlice = 2048;
        for (std::size_t at = 0; at < count; at += kSlice) Run(samples + at, std::min(kSlice, count - at));
    }

    // Pushes the delayed tail onto the output; no samples may follow.
    void Flush() { Run(nullptr, 0); }

    // The output so far; Clear starts it anew, keeping its memory.
    int16_t* Output() { return out_.data(); }
    std::size_t OutputSize() const { return produced_; }
    void Clear() { produced_ = 0; }

private:
    void Run(const int16_t* samples, std::size_t count) {
        std::size_t room = 0;
        std::size_t made = 0;
        do {
            const std::size_t wanted = produced_ + static_cast<std::size_t>(static_cast<double>(count) * ratio_) + 64;
            if (out_.size() < wanted) out_.resize(std::max(wanted, 2 * out_.size()));
            room = out_.size() - produced_;
            std::size_t used = 0;
            if (soxr_process(soxr_, samples, count, samples ? &used : nullptr, out_.data() + produced_, room, &made))
                throw std::bad_alloc();
            produced_ += made;
            if (samples) {
                samples += used;
                count -= used;
            } else if (made == 0) {
                break;
            }
        } while (count > 0 || made == room);
    }

    soxr_t soxr_ = nullptr;
    double ratio_ = 1;
    std::vector<int16_t> out_;  // its size is only its capacity
    std::size_t produced_ = 0;
};

AudioStream::AudioStream(int engineRate, int outputRate, bool background)
    : outputRate_(outputRate),
      background_(background),
      wakeSamples_(static_cast<std::size_t>(engineRate)),
      resampler_(std::make_unique<Resampler>(engineRate, outputRate)) {}

AudioStream::~AudioStream() = default;

void AudioStream::Append(const int16_t* samples, std::size_t count) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        raw_.insert(raw_.end(), samples, samples + count);
        wake = !woken_ || raw_.size() >= wakeSamples_;
        woken_ = true;
    }
    if (wake) ready_.notify_all();
}

void AudioStream::Finish(int32_t error) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
    }
    ready_.notify_all();
}

void AudioStream::Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

void AudioStream::Convert(bool last, std::vector<char>& piece) {
    resampler_->Clear();
    resampler_->Process(taken_.data(), taken_.size());
    taken_.clear();
    if (last && !Cancelled()) resampler_->Flush();
    const std::size_t count = resampler_->OutputSize();
    if (background_) MixBackground(resampler_->Output(), count, delivered_, outputRate_);
    delivered_ += count;
    piece.resize(count * sizeof(int16_t));
    if (count > 0) std::memcpy(piece.data(), resampler_->Output(), piece.size());
}

AudioStream::Fetched AudioStream::Fetch(std::vector<char>& piece, std::chrono::milliseconds wait) {
    if (drained_) {
        piece.clear();
        return {MSC_TTS_STATUS_COMPLETE, outcome_};
    }
    bool last = false;
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return !raw_.empty() || finished_; };
        if (!ready()) ready_.wait_for(lock, wait, ready);
        // The samples taken last time leave their memory for the next ones.
        taken_.swap(raw_);
        last = finished_;
        outcome_ = error_;
    }
    try {
        Convert(last, piece);
    } catch (...) {
        // Nothing more can be made of this text: stop it and say why.
        cancelled_.store(true, std::memory_order_relaxed);
        piece.clear();
        drained_ = true;
        outcome_ = MSC_ERROR_RESOURCES;
        return {MSC_TTS_STATUS_COMPLETE, outcome_};
    }
    if (!last) return {MSC_TTS_STATUS_CONTINUE, MSC_SUCCESS};
    drained_ = true;
    return {MSC_TTS_STATUS_COMPLETE, outcome_};
}

}  // namespace msc
