// The run time on Qt 6 Widgets: builds the main window from its description
// (the skinned frameless window, its controls and bindings), answers the
// program's control roles, runs the message loop, plays sounds, reaches the
// speech client library and shows the fatal error box.
//
// Window thread only; a QApplication must exist for the platform's lifetime.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/platform.h"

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

// Empty when the description can be built; otherwise what is wrong with it.
std::string CheckDescription(const WindowDescription& description);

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

    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override;
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override;
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override;

    [[noreturn]] void RunTimeError(int code, std::string_view message) override;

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
    void BuildWindow(const WindowDescription& description);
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
