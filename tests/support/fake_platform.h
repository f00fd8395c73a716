// An in-memory run time for the program's routines: controls keep real
// state, user actions dispatch bound routines as the message loop would, and
// the speech library beside it (FakePlatform::library) is a scriptable
// recorder. Faults are injected by flags. Single-threaded, like the program.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/speech_client.h"

namespace vw::test {

// Thrown by RunTimeError so a test can see the box the program would show.
struct FakeRunTimeExit : std::runtime_error {
    FakeRunTimeExit(int code, std::string message)
        : std::runtime_error(message), code(code), message(std::move(message)) {}
    int code;
    std::string message;
};

struct FakeControl {
    ControlKind kind{};
    std::vector<std::string> items;
    int selection = -1;
    std::string text;
    bool checked = false;
    int clears = 0;  // ComboClear calls on this list
};

// One call that reached the speech library, its texts copied.
struct LibraryCall {
    std::string function;
    std::vector<std::string> texts;  // text arguments in order ("<null>" for a null address)
    std::uint32_t length = 0;        // QTTSTextPut only
};

// What one QTTSAudioGet call gives back.
struct ScriptedPiece {
    std::vector<std::uint8_t> bytes{};
    std::int32_t status = 1;
    std::int32_t errorCode = 0;
    bool nullAddress = false;                 // return null whatever the bytes
    std::optional<std::uint32_t> lengthOverride{};  // report this length instead
    std::function<void()> before{};           // runs inside the call, first
};

class FakePlatform;

// Each call is recorded and noted in the platform's journal; a function named
// in `missingFunctions` ends in the platform's error box, as the loader's does.
class FakeSpeechLibrary : public SpeechClient {
public:
    explicit FakeSpeechLibrary(FakePlatform& platform) : platform_(platform) {}

    std::int32_t loginResult = 0;
    // nullopt: QTTSSessionBegin returns null. Otherwise the identifiers handed
    // out in turn; the last one repeats.
    std::vector<std::optional<std::string>> sessionIds{std::string("session-1")};
    std::int32_t textPutResult = 0;
    std::deque<ScriptedPiece> pieces;  // empty: status 2, no piece
    std::set<std::string> missingFunctions;
    std::vector<LibraryCall> calls;

    std::vector<std::string> FunctionsCalled() const;
    std::size_t sessionsBegun = 0;
    std::vector<std::uint8_t> currentPiece;
    std::string currentSessionId;

    std::int32_t MSPLogin(const char* user, const char* password, const char* params) override;
    const char* QTTSSessionBegin(const char* params, std::int32_t* errorCode) override;
    std::int32_t QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                             const char* params) override;
    const void* QTTSAudioGet(const char* session, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override;
    std::int32_t QTTSSessionEnd(const char* session, const char* reason) override;

private:
    void CheckPresent(const char* function);

    FakePlatform& platform_;
};

class FakePlatform : public Platform {
public:
    FakePlatform();

    // --- what a user does ---
    void UserPick(ControlNumber list, int index);  // selects, then fires ItemSelected
    // UserPick of the item whose text is `text`; false, picking nothing, when none is.
    [[nodiscard]] bool UserPickItem(ControlNumber list, std::string_view text);
    void UserClick(ControlNumber control);         // toggles a check box; fires Click
    void UserPressPicture(ControlNumber control);
    void SetEditText(std::string text) { Control(editNumber).text = std::move(text); }
    void SetChecked(ControlNumber box, bool on) { Control(box).checked = on; }
    void CloseMainWindow() { closed = true; }
    // Runs inside the next ProcessPendingEvents call, as a queued message.
    void QueueEvent(std::function<void()> event) { pending.push_back(std::move(event)); }

    FakeControl& Control(ControlNumber number);
    int ItemCount(ControlNumber list) { return static_cast<int>(Control(list).items.size()); }
    std::string SelectedText(ControlNumber list);

    // --- what the program did ---
    std::vector<std::string> statusHistory;
    std::string StatusText() const { return statusHistory.empty() ? "" : statusHistory.back(); }
    std::vector<std::string> journal;  // "show", "status:<t>", "MSPLogin", "routine:<n>", ...
    std::vector<std::vector<std::uint8_t>> playedImages;
    int processEventsCalls = 0;
    bool visible = false;
    bool closed = false;

    // --- settings and faults ---
    FakeSpeechLibrary library{*this};
    std::string programFolder = "/nonexistent";
    LocalTime localTime{2024, 3, 5, 14, 7, 9};
    std::chrono::steady_clock::time_point now{};
    std::chrono::milliseconds clockStepPerRead{0};  // advances `now` on every read
    bool failWrites = false;
    // Runs inside WriteNewFile before the write, with the path and bytes.
    std::function<void(const std::string&, std::span<const std::uint8_t>)> beforeWrite;
    bool playAccepts = true;
    std::function<void()> onShow;  // runs as the window is shown

    // Platform
    void LoadMainWindow(const WindowDescription& description,
                        std::function<void(Routine)> dispatch) override;
    void ShowMainWindow() override;
    void RunMessageLoop() override;
    void ProcessPendingEvents() override;
    bool MainWindowClosed() override { return closed; }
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
    std::string ProgramFolder() override { return programFolder; }
    WriteOutcome WriteNewFile(const std::string& path,
                              std::span<const std::uint8_t> bytes) override;
    LocalTime CurrentLocalTime() override { return localTime; }
    std::chrono::steady_clock::time_point MonotonicNow() override;
    [[noreturn]] void RunTimeError(int code, std::string_view message) override;

private:
    void Fire(ControlNumber control, Event event);

    std::map<ControlNumber, FakeControl> controls;
    const WindowDescription* description = nullptr;
    std::function<void(Routine)> dispatch;
    std::deque<std::function<void()>> pending;
    ControlNumber editNumber = 0;
};

}  // namespace vw::test
