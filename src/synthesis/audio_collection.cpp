#include <chrono>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/controls.h"
#include "base/sound_file_name.h"

namespace vw {

namespace {

// How long a collection waits for the next piece before it gives up.
constexpr std::chrono::seconds kSilenceLimit{30};

constexpr std::int32_t kSynthesisComplete = 2;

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
        const void* piece = app.speech.QTTSAudioGet(app.sessionIdentifier.c_str(), &length, &status, &errorCode);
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

WaveImage BuildWaveImage(App& app, MallocBlock block, std::size_t audioLength) {
    const std::uint32_t rate = app.platform.ComboSelection(control::组合框_音频格式) == 0 ? 8000 : 16000;
    // Immutable from here on: the player keeps its own reference and reads
    // the same bytes on its thread.
    WaveImage image = FinishWaveImage(std::move(block), audioLength, rate);
    app.platform.PlayWaveImage(image);
    return image;
}

bool SaveSoundFile(Platform& platform, std::span<const std::uint8_t> image) {
    const LocalTime now = platform.CurrentLocalTime();
    const std::string folder = platform.ProgramFolder();
    for (int copy = 1;; ++copy) {
        switch (platform.WriteNewFile(folder + "/" + SoundFileName(now, copy), image)) {
        case WriteOutcome::Written: return true;
        case WriteOutcome::Failed: return false;
        case WriteOutcome::NameTaken: break;
        }
    }
}

}  // namespace vw
