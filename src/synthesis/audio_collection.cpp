#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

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

// The collected audio behind kWaveHeaderSize bytes kept free, so that the
// block becomes the WAVE image without a copy. Capacity doubles, so each byte
// is copied a constant number of times however many pieces arrive.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // False, appending nothing, when the audio would outgrow a WAVE image.
    [[nodiscard]] bool Append(const void* piece, std::size_t length) {
        if (length > kMaxAudioBytes - audioLength_) return false;
        if (kWaveHeaderSize + audioLength_ + length > capacity_) Grow(length);
        std::memcpy(bytes_.get() + kWaveHeaderSize + audioLength_, piece, length);
        audioLength_ += length;
        return true;
    }
    std::size_t AudioLength() const { return audioLength_; }
    // The block, null when nothing was appended; the buffer is left empty.
    MallocBlock Take() {
        audioLength_ = 0;
        capacity_ = 0;
        return std::move(bytes_);
    }

private:
    void Grow(std::size_t length) {
        constexpr std::size_t kLargest = kWaveHeaderSize + kMaxAudioBytes;
        const std::size_t used = kWaveHeaderSize + audioLength_;
        std::size_t wanted = capacity_ < 64 * 1024 ? 64 * 1024 : capacity_ * 2;
        if (wanted > kLargest) wanted = kLargest;
        if (wanted - used < length) wanted = used + length;
        // realloc can move large blocks by remapping pages instead of copying.
        void* grown = std::realloc(bytes_.get(), wanted);
        if (!grown) throw OutOfMemory(wanted);
        (void)bytes_.release();
        bytes_.reset(static_cast<std::uint8_t*>(grown));
        capacity_ = wanted;
    }

    MallocBlock bytes_;
    std::size_t audioLength_ = 0;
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

    const std::size_t audioLength = audio.AudioLength();
    const WaveImage image = BuildWaveImage(app, audio.Take(), audioLength);
    p.SetStatusText("语音已合成");
    if (p.IsChecked(control::选择框1) && SaveSoundFile(p, image.span())) {
        p.SetStatusText("语音文件已合成并保存于程序目录");
    }
}

}  // namespace vw
