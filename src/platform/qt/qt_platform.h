// The run time on Qt 6 Widgets: builds the main window from its description
// (window_builder.h), answers the program's control roles, runs the message
// loop, plays sounds and shows the fatal error box. It also loads the speech
// client library, so that the error box and the end of the run release it,
// but hands it out (Speech) rather than answering its calls.
//
// Window thread only; a QApplication must exist for the platform's lifetime.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/qt/window_builder.h"
#include "platform/speech_client.h"

class QComboBox;
class QEventLoop;
class QWidget;

namespace vw {

class PartedStatusBar;
class SkinWindow;
class SoundPlayer;
class SpeechLibrary;

inline constexpr std::string_view kDescriptionUnreadable = "载入窗口模板数据段出错!";
inline constexpr std::string_view kWindowNotLoaded = "载入启动窗口失败";

class QtPlatform : public Platform {
public:
    // `programFolder` is where the speech library is looked for first and
    // what ProgramFolder answers.
    explicit QtPlatform(std::string programFolder);
    ~QtPlatform() override;

    void LoadMainWindow(const WindowDescription& description,
                        std::function<void(Routine)> dispatch) override;
    void ShowMainWindow() override;
    void RunMessageLoop() override;
    void ProcessPendingEvents() override;
    bool MainWindowClosed() override { return closed_; }

    void ComboClear(ControlNumber list) override;
    int ComboSelection(ControlNumber list) override;
    std::string ComboItemText(ControlNumber list, int index) override;
    int ComboAdd(ControlNumber list, std::string_view text) override;
    int ComboInsert(ControlNumber list, int index, std::string_view text) override;
    int ComboSelectByText(ControlNumber list, std::string_view text) override;

    void SetStatusText(std::string_view text) override;
    std::string EditText(ControlNumber edit) override;
    bool IsChecked(ControlNumber checkBox) override;

    bool PlayWaveImage(const WaveImage& image) override;

    std::string ProgramFolder() override { return programFolder_; }
    WriteOutcome WriteNewFile(const std::string& path,
                              std::span<const std::uint8_t> bytes) override;
    LocalTime CurrentLocalTime() override;
    std::chrono::steady_clock::time_point MonotonicNow() override;

    [[noreturn]] void RunTimeError(int code, std::string_view message) override;

    // The speech client library, loaded from the program's folder first; a
    // missing library or entry point ends in RunTimeError.
    SpeechClient& Speech();

    // The end of a normal run: every sound stops, then the library is released.
    void StopAllSounds();
    void ReleaseSpeechLibrary();

    // Runs after every ShowMainWindow; start-up benchmarks and process tests
    // use it to know when the window is on screen.
    void SetShownObserver(std::function<void()> observer) { shownObserver_ = std::move(observer); }
    QWidget* MainWindow() const;
    // The control's widget, or null for a number without one (the skin).
    QWidget* Control(ControlNumber number) const;

private:
    void Fire(ControlNumber control, Routine routine);
    QComboBox* Combo(ControlNumber list) const;
    void Closed();

    std::string programFolder_;
    std::unique_ptr<SpeechLibrary> library_;
    std::unique_ptr<SoundPlayer> player_;
    std::unique_ptr<SkinWindow> window_;
    PartedStatusBar* statusBar_ = nullptr;
    std::unordered_map<ControlNumber, QWidget*> controls_;
    const WindowDescription* description_ = nullptr;
    std::function<void(Routine)> dispatch_;
    std::function<void()> shownObserver_;
    QEventLoop* loop_ = nullptr;
    ControlNumber currentControl_ = 0;
    bool closed_ = false;
    bool failing_ = false;
};

}  // namespace vw
