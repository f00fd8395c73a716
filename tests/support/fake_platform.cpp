/*
 * Lets tests run the program's routines in memory. LoadMainWindow keeps the window description and
 * the dispatcher, seeds one control per described entry, fires the window's Created bindings and
 * then shows it. The User* methods change control state first and then fire every binding for that
 * control and event. The speech-library methods each record their call and append to the
 * platform's shared journal, which shows how library calls interleave with routines and status
 * changes. RunTimeError throws FakeRunTimeExit, so a missing library function ends the routine at
 * that call.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"

namespace vw::test {

namespace {
// Null becomes "<null>", so recorded calls tell a null address apart from an empty text.
std::string Text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// Compares byte by byte through tolower, so "Xiaoyan" matches the prefix "xiao". An empty prefix
// matches every item.
bool StartsWithIgnoringCase(std::string_view item, std::string_view prefix) {
    if (prefix.size() > item.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto a = static_cast<unsigned char>(item[i]);
        auto b = static_cast<unsigned char>(prefix[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}
}  // namespace

std::vector<std::string> FakeSpeechLibrary::FunctionsCalled() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.function);
    return names;
}

FakePlatform::FakePlatform() = default;

// Map indexing creates a default control on first mention: no items, selection -1, unchecked.
FakeControl& FakePlatform::Control(ControlNumber number) { return controls[number]; }

std::string FakePlatform::SelectedText(ControlNumber list) {
    return ComboItemText(list, ComboSelection(list));
}

void FakePlatform::LoadMainWindow(const WindowDescription& d, std::function<void(Routine)> f) {
    // Only the address is kept, so the description must outlive every later Fire call.
    description = &d;
    dispatch = std::move(f);
    for (const auto& c : d.controls) {
        FakeControl& control = controls[c.number];
        control.kind = c.kind;
        control.text = std::string(c.text);
        // If several edit boxes are described, the last one becomes the target of SetEditText.
        if (c.kind == ControlKind::EditBox) editNumber = c.number;
    }
    Fire(d.ownEntry, Event::Created);
    // Created routines run before this, and if one of them already showed the window it is not
    // shown a second time.
    if (!visible) ShowMainWindow();
}

void FakePlatform::Fire(ControlNumber control, Event event) {
    // Before LoadMainWindow there are no bindings, so user actions do nothing.
    if (!description) return;
    for (const auto& b : description->bindings) {
        // Every binding matching both control and event runs, in description order, each noted in
        // the journal first.
        if (b.control == control && b.event == event) {
            journal.push_back("routine:" + std::to_string(static_cast<int>(b.routine)));
            dispatch(b.routine);
        }
    }
}

void FakePlatform::UserPick(ControlNumber list, int index) {
    Control(list).selection = index;
    Fire(list, Event::ItemSelected);
}

bool FakePlatform::UserPickItem(ControlNumber list, std::string_view text) {
    const auto& items = Control(list).items;
    const auto at = std::find(items.begin(), items.end(), text);
    if (at == items.end()) return false;
    UserPick(list, static_cast<int>(at - items.begin()));
    return true;
}

void FakePlatform::UserClick(ControlNumber control) {
    FakeControl& c = Control(control);
    // The check box flips before Click fires, so the bound routine already sees the new state.
    if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
    Fire(control, Event::Click);
}

void FakePlatform::UserPressPicture(ControlNumber control) { Fire(control, Event::LeftButtonPressed); }

void FakePlatform::ShowMainWindow() {
    visible = true;
    journal.push_back("show");
    if (onShow) onShow();
}

// Returns as soon as the window is closed or nothing is queued; it never waits for events.
void FakePlatform::RunMessageLoop() {
    while (!closed && !pending.empty()) ProcessPendingEvents();
}

void FakePlatform::ProcessPendingEvents() {
    ++processEventsCalls;
    journal.push_back("events");
    std::deque<std::function<void()>> now;
    // The swap means events queued while these run wait for the next call, so one call handles
    // only what was queued before it.
    now.swap(pending);
    for (auto& event : now) event();
}

void FakePlatform::ComboClear(ControlNumber list) {
    FakeControl& c = Control(list);
    c.items.clear();
    c.selection = -1;
    ++c.clears;
}

int FakePlatform::ComboSelection(ControlNumber list) { return Control(list).selection; }

std::string FakePlatform::ComboItemText(ControlNumber list, int index) {
    const auto& items = Control(list).items;
    // Out of range, including selection -1, gives an empty text, so SelectedText of an unselected
    // list is "".
    if (index < 0 || index >= static_cast<int>(items.size())) return {};
    return items[static_cast<std::size_t>(index)];
}

int FakePlatform::ComboAdd(ControlNumber list, std::string_view text) {
    Control(list).items.emplace_back(text);
    return static_cast<int>(Control(list).items.size()) - 1;
}

int FakePlatform::ComboInsert(ControlNumber list, int index, std::string_view text) {
    auto& items = Control(list).items;
    // Inserting at the size appends, and any index beyond it is refused with -1.
    if (index < 0 || index > static_cast<int>(items.size())) return -1;
    items.insert(items.begin() + index, std::string(text));
    auto& selection = Control(list).selection;
    // Keeps the selection on the same item: a selection of 2 becomes 3 after inserting at 1, while
    // -1 stays -1.
    if (selection >= index) ++selection;
    return index;
}

int FakePlatform::ComboSelectByText(ControlNumber list, std::string_view text) {
    auto& c = Control(list);
    // The first item whose start matches wins, and the selection is left unchanged when none does.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        if (StartsWithIgnoringCase(c.items[i], text)) {
            c.selection = static_cast<int>(i);
            return c.selection;
        }
    }
    return -1;
}

void FakePlatform::SetStatusText(std::string_view text) {
    statusHistory.emplace_back(text);
    journal.push_back("status:" + std::string(text));
}

std::string FakePlatform::EditText(ControlNumber edit) { return Control(edit).text; }

bool FakePlatform::IsChecked(ControlNumber box) { return Control(box).checked; }

bool FakePlatform::PlayWaveImage(const WaveImage& image) {
    playedImages.emplace_back(image.span().begin(), image.span().end());
    journal.push_back("play");
    return playAccepts;
}

WriteOutcome FakePlatform::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    journal.push_back("write:" + path);
    // beforeWrite runs even when failWrites is set; otherwise the bytes really are written to the
    // path.
    if (beforeWrite) beforeWrite(path, bytes);
    if (failWrites) return WriteOutcome::Failed;
    return WriteNewFileAtomically(path, bytes);
}

std::chrono::steady_clock::time_point FakePlatform::MonotonicNow() {
    auto t = now;
    // Returns the time and then advances it, so with a 10 ms step the reads give 0, 10 and 20 ms.
    now += clockStepPerRead;
    return t;
}

void FakeSpeechLibrary::CheckPresent(const char* function) {
    // RunTimeError throws, so a missing function's call is never recorded or journalled.
    if (missingFunctions.count(function)) {
        platform_.RunTimeError(0, std::string("无法找到指定DLL库文件“libmsc.so”中的输出命令“") + function + "”");
    }
}

std::int32_t FakeSpeechLibrary::MSPLogin(const char* user, const char* password, const char* params) {
    CheckPresent("MSPLogin");
    calls.push_back({"MSPLogin", {Text(user), Text(password), Text(params)}, 0});
    platform_.journal.push_back("MSPLogin");
    return loginResult;
}

const char* FakeSpeechLibrary::QTTSSessionBegin(const char* params, std::int32_t* errorCode) {
    CheckPresent("QTTSSessionBegin");
    calls.push_back({"QTTSSessionBegin", {Text(params), errorCode ? "<address>" : "<null>"}, 0});
    platform_.journal.push_back("QTTSSessionBegin");
    const auto& ids = sessionIds;
    if (ids.empty()) return nullptr;
    // The index is clamped to the last identifier: with {a, b}, three sessions get a, b and b. An
    // empty list returns null without counting a session.
    const auto& id = ids[std::min(sessionsBegun, ids.size() - 1)];
    ++sessionsBegun;
    if (!id) return nullptr;
    // The identifier is kept in a member so the returned pointer stays valid until the next
    // session begins.
    currentSessionId = *id;
    return currentSessionId.c_str();
}

std::int32_t FakeSpeechLibrary::QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                            const char* params) {
    CheckPresent("QTTSTextPut");
    std::string bytes = text ? std::string(text, length) : "<null>";
    calls.push_back({"QTTSTextPut", {Text(session), bytes, Text(params)}, length});
    platform_.journal.push_back("QTTSTextPut");
    return textPutResult;
}

const void* FakeSpeechLibrary::QTTSAudioGet(const char* session, std::uint32_t* length,
                                            std::int32_t* status, std::int32_t* errorCode) {
    CheckPresent("QTTSAudioGet");
    calls.push_back({"QTTSAudioGet", {Text(session)}, 0});
    // An exhausted script reports status 2 with no bytes, and this case is not journalled.
    if (pieces.empty()) {
        *length = 0;
        *status = 2;
        *errorCode = 0;
        return nullptr;
    }
    ScriptedPiece piece = std::move(pieces.front());
    pieces.pop_front();
    // `before` runs ahead of the piece's bytes being handed out, so it can change platform state
    // mid-collection.
    if (piece.before) piece.before();
    // The bytes live in currentPiece, so the returned address stays valid until the next
    // QTTSAudioGet.
    currentPiece = std::move(piece.bytes);
    *length = piece.lengthOverride.value_or(static_cast<std::uint32_t>(currentPiece.size()));
    *status = piece.status;
    *errorCode = piece.errorCode;
    if (piece.nullAddress) return nullptr;
    // A zero-length piece still returns a non-null address, unless nullAddress asks for null.
    static const std::uint8_t kSomewhere = 0;  // an address, for zero-length pieces
    return currentPiece.empty() ? &kSomewhere : currentPiece.data();
}

std::int32_t FakeSpeechLibrary::QTTSSessionEnd(const char* session, const char* reason) {
    CheckPresent("QTTSSessionEnd");
    calls.push_back({"QTTSSessionEnd", {Text(session), Text(reason)}, 0});
    platform_.journal.push_back("QTTSSessionEnd");
    return 0;
}

void FakePlatform::RunTimeError(int code, std::string_view message) {
    journal.push_back("error:" + std::string(message));
    // Throwing is how the [[noreturn]] promise is kept; the test catches it with the code and
    // message.
    throw FakeRunTimeExit(code, std::string(message));
}

}  // namespace vw::test
