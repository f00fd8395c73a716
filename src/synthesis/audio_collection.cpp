#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "app/app.h"
#include "app/controls.h"
#include "audio/sound_file.h"
#include "platform/allocation.h"

namespace vw {

namespace {

// How long a collection waits for the next piece before it gives up.
constexpr std::chrono::seconds kSilenceLimit{30};

constexpr std::int32_t kSynthesisComplete = 2;

// A WAVE header counts the audio and the 36 bytes after the RIFF size in 32
// bits; more audio could be neither played nor saved truthfully.
constexpr std::size_t kMaxAudioBytes = 0xFFFFFFFFu - 36;

// The collected audio. Capacity doubles, so each byte is copied a constant
// number of times however many pieces arrive.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // False, appending nothing, when the audio would outgrow a WAVE image.
    [[nodiscard]] bool Append(const void* piece, std::size_t length) {
        if (length > kMaxAudioBytes - size_) return false;
        if (capacity_ - size_ < length) Grow(length);
        std::memcpy(bytes_.get() + size_, piece, length);
        size_ += length;
        return true;
    }
    std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }
    void Release() {
        bytes_.reset();
        size_ = capacity_ = 0;
    }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    void Grow(std::size_t length) {
        std::size_t wanted = capacity_ < 64 * 1024 ? 64 * 1024 : capacity_ * 2;
        if (wanted > kMaxAudioBytes) wanted = kMaxAudioBytes;
        if (wanted - size_ < length) wanted = size_ + length;
        // realloc can move large blocks by remapping pages instead of copying.
        void* grown = std::realloc(bytes_.get(), wanted);
        if (!grown) AllocationFailed(wanted);
        (void)bytes_.release();
        bytes_.reset(static_cast<std::uint8_t*>(grown));
        capacity_ = wanted;
    }

    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace

void CollectAudio(App& app) {
    Platform& p = app.platform;
    const std::uint64_t generation = app.requestGeneration;
    std::int32_t status = 0;
    AudioBuffer audio;
    auto lastPiece = p.MonotonicNow();

    while (status != kSynthesisComplete) {
        std::uint32_t length = 0;
        std::int32_t errorCode = 0;
        const void* piece = p.QTTSAudioGet(app.sessionIdentifier.c_str(), &length, &status, &errorCode);
        if (errorCode != 0) {
            p.SetStatusText("合成语音失败");
            return;
        }
        if (piece == nullptr || length == 0) {
            if (status != kSynthesisComplete && p.MonotonicNow() - lastPiece >= kSilenceLimit) {
                p.SetStatusText("等待合成语音超时");
                return;
            }
            continue;
        }
        p.SetStatusText("正在合成语音，请稍候...");
        // Appended before events run: a request started by one of them ends
        // this session, after which the piece may no longer be read.
        if (!audio.Append(piece, length)) {
            p.SetStatusText("语音过长，超出语音文件的容量");
            return;
        }
        p.ProcessPendingEvents();
        if (app.requestGeneration != generation || p.MainWindowClosed()) return;
        lastPiece = p.MonotonicNow();
    }

    std::vector<std::uint8_t> image = BuildWaveImage(app, audio.Bytes());
    audio.Release();
    p.SetStatusText("语音已合成");
    if (p.IsChecked(control::选择框1) && SaveSoundFile(p, image)) {
        p.SetStatusText("语音文件已合成并保存于程序目录");
    }
}

}  // namespace vw
