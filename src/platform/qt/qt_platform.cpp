/*
 * Implements the Qt run time's platform roles on the widgets that BuildMainWindow makes.
 * LoadMainWindow checks and builds the window, keeps its control map and status bar, and fires the
 * window's own Created routines. Every routine then runs through Fire, which records the control
 * it runs for so that RunTimeError can name that control. RunMessageLoop runs a nested QEventLoop
 * that Closed ends when the main window closes. RunTimeError shows the error box, stops the
 * sounds, releases the speech library and ends the process.
 */
#include "platform/qt/qt_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTextDocument>

#include "base/allocation.h"
#include "platform/files.h"
#include "platform/qt/error_box.h"
#include "platform/qt/skin_widgets.h"
#include "platform/qt/window_builder.h"
#include "platform/sound_player.h"
#include "platform/speech_library.h"

namespace vw {

namespace {

// Qt's containers allocate with malloc and report a failure as a bare
// std::bad_alloc; where the program has Qt copy a text, it names the size.
template <typename Copy>
auto SizedByQt(std::size_t bytes, Copy&& copy) {
    // An OutOfMemory raised inside the copy passes through unchanged; only a plain std::bad_alloc
    // is replaced by one that carries `bytes`.
    try {
        return copy();
    } catch (const OutOfMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(bytes);
    }
}

bool IsLineBreak(QChar ch) {
    // CR alone is not a break here, so a lone CR in the text is kept as it is.
    return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator || ch == u'\n';
}

// UTF-8 straight into a std::string, whose request names its size if it
// fails; each line break becomes `lineBreak` when one is given.
std::string ToUtf8(QStringView text, std::string_view lineBreak = {}) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Three bytes per UTF-16 unit is room for any character and any break.
    std::string out(static_cast<std::size_t>(encoder.requiredSpace(text.size())), '\0');
    char* end = out.data();
    qsizetype from = 0;
    // The loop runs one past the end so that the last slice is always encoded. With no
    // `lineBreak`, only that final pass gets through, and the whole text is encoded in one call.
    // Example with "a\nb" and CR LF: at i = 1, "a" is encoded, CR LF is copied and `from` becomes
    // 2; at i = 3, "b" is encoded, which gives four bytes.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool last = i == text.size();
        if (!last && (lineBreak.empty() || !IsLineBreak(text[i]))) continue;
        end = encoder.appendToBuffer(end, text.sliced(from, i - from));
        if (!last) end = std::copy(lineBreak.begin(), lineBreak.end(), end);
        from = i + 1;
    }
    // Shrinks the string to the bytes written, since it was sized for the worst case.
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

}  // namespace

// Speech library failures go to RunTimeError with code 0. Before LoadMainWindow they name window
// 0, because `description_` is still null.
QtPlatform::QtPlatform(std::string programFolder)
    : programFolder_(std::move(programFolder)),
      library_(std::make_unique<SpeechLibrary>(
          programFolder_, [this](const std::string& message) { RunTimeError(0, message); })),
      player_(std::make_unique<SoundPlayer>()) {
    // The loop ends when the main window closes, not when Qt counts windows.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

QtPlatform::~QtPlatform() = default;

QWidget* QtPlatform::MainWindow() const { return window_.get(); }

SpeechClient& QtPlatform::Speech() { return *library_; }

QWidget* QtPlatform::Control(ControlNumber number) const {
    const auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

// Null both for an unknown number and for a control that is not a combo box, so every Combo method
// treats either case as a missing list.
QComboBox* QtPlatform::Combo(ControlNumber list) const {
    return qobject_cast<QComboBox*>(Control(list));
}

void QtPlatform::LoadMainWindow(const WindowDescription& description,
                                std::function<void(Routine)> dispatch) {
    // Kept by pointer, so the description must stay alive while the platform does; RunTimeError
    // reads its window number.
    description_ = &description;
    dispatch_ = std::move(dispatch);
    // Errors raised while the window is built name the window's own entry; after building, the
    // current control is reset to 0.
    currentControl_ = description.ownEntry;
    // RunTimeError never returns, so a failed check ends the process before any widget exists.
    if (!CheckDescription(description).empty()) RunTimeError(0, kDescriptionUnreadable);
    // BuildMainWindow centres the window on the primary screen and uses that screen without
    // testing it, so its absence is caught here.
    if (!QGuiApplication::primaryScreen()) RunTimeError(0, kWindowNotLoaded);
    BuiltWindow built =
        BuildMainWindow(description, [this](ControlNumber control, Routine routine) { Fire(control, routine); });
    // A null window means that a built-in picture failed to load.
    if (!built.window) RunTimeError(0, kDescriptionUnreadable);
    window_ = std::move(built.window);
    controls_ = std::move(built.controls);
    statusBar_ = built.statusBar;
    window_->SetClosedHandler([this] { Closed(); });
    currentControl_ = 0;

    // Only the window's own Created bindings run here, in description order; BuildMainWindow
    // connects every other event to Fire.
    for (const auto& b : description.bindings) {
        if (b.control == description.ownEntry && b.event == Event::Created) {
            Fire(b.control, b.routine);
        }
    }
    // A Created routine may already have shown the window or closed it; the window is shown only
    // if neither happened.
    if (window_ && !closed_ && !window_->isVisible()) ShowMainWindow();
}

void QtPlatform::Fire(ControlNumber control, Routine routine) {
    // Routines are dropped while the error box is up and before any dispatch function exists.
    if (failing_ || !dispatch_) return;
    // The outer control is restored afterwards, so a routine nested inside another one (run
    // through ProcessPendingEvents, for instance) leaves the right control for RunTimeError.
    const ControlNumber outer = currentControl_;
    currentControl_ = control;
    dispatch_(routine);
    currentControl_ = outer;
}

void QtPlatform::Closed() {
    closed_ = true;
    // Ends a running RunMessageLoop. A close that comes before the loop starts is caught by
    // `closed_` in RunMessageLoop instead.
    if (loop_) loop_->exit(0);
}

void QtPlatform::ShowMainWindow() {
    if (!window_ || closed_) return;
    window_->show();
    window_->activateWindow();
    if (shownObserver_) shownObserver_();
}

void QtPlatform::RunMessageLoop() {
    // Only Closed ends the loop, so there is nothing to wait for unless a window is up and
    // visible.
    if (!window_ || closed_ || !window_->isVisible()) return;
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

void QtPlatform::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtPlatform::ComboClear(ControlNumber list) {
    if (QComboBox* combo = Combo(list)) combo->clear();
}

int QtPlatform::ComboSelection(ControlNumber list) {
    QComboBox* combo = Combo(list);
    return combo ? combo->currentIndex() : -1;
}

std::string QtPlatform::ComboItemText(ControlNumber list, int index) {
    QComboBox* combo = Combo(list);
    // An index out of range gives the same empty string as an empty item.
    if (!combo || index < 0 || index >= combo->count()) return {};
    return ToUtf8(combo->itemText(index));
}

int QtPlatform::ComboAdd(ControlNumber list, std::string_view text) {
    QComboBox* combo = Combo(list);
    if (!combo) return -1;
    return ComboInsert(list, combo->count(), text);
}

int QtPlatform::ComboInsert(ControlNumber list, int index, std::string_view text) {
    QComboBox* combo = Combo(list);
    // An index equal to the count is allowed and appends the item, which is how ComboAdd works.
    if (!combo || index < 0 || index > combo->count()) return -1;
    // QComboBox selects the first item put into an empty list; ours stay unselected.
    const bool wasEmpty = combo->count() == 0;
    combo->insertItem(index, FromUtf8(text));
    if (wasEmpty) combo->setCurrentIndex(-1);
    return index;
}

int QtPlatform::ComboSelectByText(ControlNumber list, std::string_view text) {
    QComboBox* combo = Combo(list);
    if (!combo) return -1;
    const QString prefix = FromUtf8(text);
    for (int i = 0; i < combo->count(); ++i) {
        // Picks the first item whose text begins with `text`, ignoring case; an empty `text`
        // matches item 0 of any non-empty list. Example: with items "Alpha" and "beta", the text
        // "B" selects index 1. setCurrentIndex does not emit `activated`, so no ItemSelected
        // routine runs.
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

void QtPlatform::SetStatusText(std::string_view text) {
    // Only part 0 is ever set; with no status bar the call does nothing.
    if (statusBar_) statusBar_->SetPartText(0, FromUtf8(text));
}

std::string QtPlatform::EditText(ControlNumber edit) {
    auto* box = qobject_cast<QPlainTextEdit*>(Control(edit));
    if (!box) return {};
    const QTextDocument* document = box->document();
    // The size given for a failed copy is the document's character count in UTF-16 bytes.
    const QString text = SizedByQt(static_cast<std::size_t>(document->characterCount()) * sizeof(QChar),
                                   [document] { return document->toRawText(); });
    // Line breaks leave the box as CR LF, as the original edit box holds them.
    return ToUtf8(text, "\r\n");
}

bool QtPlatform::IsChecked(ControlNumber checkBox) {
    auto* box = qobject_cast<QCheckBox*>(Control(checkBox));
    return box && box->isChecked();
}

bool QtPlatform::PlayWaveImage(const WaveImage& image) { return player_->Play(image); }

WriteOutcome QtPlatform::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return WriteNewFileAtomically(path, bytes);
}

LocalTime QtPlatform::CurrentLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // tm_year counts from 1900 and tm_mon from 0. For example, 124 and 2 become 2024 and 3.
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::chrono::steady_clock::time_point QtPlatform::MonotonicNow() {
    return std::chrono::steady_clock::now();
}

void QtPlatform::RunTimeError(int code, std::string_view message) {
    // No routine runs while the box is up; its loop still delivers queued events.
    failing_ = true;
    const std::uint32_t window = description_ ? description_->windowNumber : 0;
    try {
        ShowErrorBox(kErrorBoxTitle, ErrorBoxText(code, message, window, currentControl_));
    } catch (...) {
        // If the box itself fails, routines may run again and the exception goes on to the caller.
        failing_ = false;
        throw;
    }
    // The exit routine is dropped: sounds stop, the library is released, and
    // the process ends at once with -1.
    StopAllSounds();
    ReleaseSpeechLibrary();
    // std::_Exit runs no atexit handlers or destructors and does not flush C streams, so every
    // output stream is flushed here first.
    std::fflush(nullptr);
    std::_Exit(255);
}

void QtPlatform::StopAllSounds() {
    if (player_) player_->StopAll();
}

void QtPlatform::ReleaseSpeechLibrary() { library_.reset(); }

}  // namespace vw
