// The window-side run time the program's routines stand on, as one table of
// roles: list controls, the status line, the edit box and check box, the
// window, event processing, sound, files, the clock and the fatal error box.
// QtPlatform is the real one; FakePlatform (tests) keeps the same state in
// memory. The speech client library is a separate interface (speech_client.h).
//
// Every member is called on the window thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/local_time.h"
#include "base/wave_image.h"
#include "platform/window_description.h"

namespace vw {

enum class WriteOutcome {
    Written,
    NameTaken,  // a file of that name exists; nothing was touched
    Failed,     // nothing is left behind under the name or a temporary one
};

class Platform {
public:
    Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    virtual ~Platform() = default;

    // Window. LoadMainWindow builds the window hidden with its controls, fires
    // the Created binding through `dispatch`, then shows the window unless it
    // is shown already. Later events reach `dispatch` from the message loop.
    virtual void LoadMainWindow(const WindowDescription& description,
                                std::function<void(Routine)> dispatch) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void RunMessageLoop() = 0;
    // Dispatches what is waiting, then returns; leaves a quit request queued.
    virtual void ProcessPendingEvents() = 0;
    // True once the main window has been closed (the loop is about to end).
    virtual bool MainWindowClosed() = 0;

    // Combo boxes. Texts are UTF-8. No operation here raises ItemSelected.
    virtual void ComboClear(ControlNumber list) = 0;
    virtual int ComboSelection(ControlNumber list) = 0;  // -1: none
    // "" for an index outside the list.
    virtual std::string ComboItemText(ControlNumber list, int index) = 0;
    virtual int ComboAdd(ControlNumber list, std::string_view text) = 0;
    virtual int ComboInsert(ControlNumber list, int index, std::string_view text) = 0;
    // Selects the first item whose text begins with `text`, ignoring case;
    // returns its index, or -1 leaving the selection as it was.
    virtual int ComboSelectByText(ControlNumber list, std::string_view text) = 0;

    // Part 0 of the status bar.
    virtual void SetStatusText(std::string_view text) = 0;
    // The edit box's whole text, UTF-8, each line break as CR LF.
    virtual std::string EditText(ControlNumber edit) = 0;
    virtual bool IsChecked(ControlNumber checkBox) = 0;

    // Sound: plays a WAVE image once in the background; returns whether the
    // image was accepted. Never blocks; keeps a reference to the image as
    // long as it plays, so the caller may drop its own at once.
    virtual bool PlayWaveImage(const WaveImage& image) = 0;

    // Files and clock.
    virtual std::string ProgramFolder() = 0;  // no trailing separator
    // Creates `path` with exactly `bytes`, never replacing an existing file.
    virtual WriteOutcome WriteNewFile(const std::string& path,
                                      std::span<const std::uint8_t> bytes) = 0;
    virtual LocalTime CurrentLocalTime() = 0;
    virtual std::chrono::steady_clock::time_point MonotonicNow() = 0;

    // The run time's error box; the process then ends with exit code -1
    // without running the exit routine. `code` 0 means the error has no number.
    [[noreturn]] virtual void RunTimeError(int code, std::string_view message) = 0;
};

}  // namespace vw
