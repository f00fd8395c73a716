#include "platform/qt/qt_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTextDocument>

#include "platform/allocation.h"
#include "platform/files.h"
#include "platform/qt/error_box.h"
#include "platform/qt/pictures.h"
#include "platform/qt/skin_widgets.h"
#include "platform/sound_player.h"
#include "platform/speech_library.h"

namespace vw {

namespace {

using K = ControlKind;

// A drop-down list is at least this high, field and dropped list together.
constexpr int kMinimumDropHeight = 160;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's containers allocate with malloc and report a failure as a bare
// std::bad_alloc; where the program has Qt copy a text, it names the size.
template <typename Copy>
auto SizedByQt(std::size_t bytes, Copy&& copy) {
    try {
        return copy();
    } catch (const OutOfMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(bytes);
    }
}

bool IsLineBreak(QChar ch) {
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
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool last = i == text.size();
        if (!last && (lineBreak.empty() || !IsLineBreak(text[i]))) continue;
        end = encoder.appendToBuffer(end, text.sliced(from, i - from));
        if (!last) end = std::copy(lineBreak.begin(), lineBreak.end(), end);
        from = i + 1;
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

void Paint(QWidget* widget, const QColor& background, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The list's own delegate with every item one pixel taller.
class TallerItems : public QAbstractItemDelegate {
public:
    TallerItems(QAbstractItemDelegate* inner, QObject* parent)
        : QAbstractItemDelegate(parent), inner_(inner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        inner_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return inner_->sizeHint(option, index) + QSize(0, 1);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return inner_->editorEvent(event, model, option, index);
    }

private:
    QAbstractItemDelegate* inner_;
};

QComboBox* MakeComboBox(QWidget* parent) {
    auto* combo = new DropDownList(parent);
    combo->setEditable(false);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setItemDelegate(new TallerItems(combo->itemDelegate(), combo));
    // Enough rows that the dropped list reaches the minimum height.
    const int rowHeight = std::max(1, combo->fontMetrics().height() + 3);
    combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(),
                                       (kMinimumDropHeight + rowHeight - 1) / rowHeight));
    return combo;
}

QPlainTextEdit* MakeEditBox(QWidget* parent, std::string_view text) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabChangesFocus(true);
    edit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    // The selection is hidden while the box lacks the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    edit->setPalette(palette);
    edit->setPlainText(FromUtf8(text));
    edit->moveCursor(QTextCursor::Start);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, std::string_view text) {
    auto* button = new QPushButton(FromUtf8(text), parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, std::string_view text) {
    auto* box = new QCheckBox(FromUtf8(text), parent);
    box->setChecked(false);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const ControlDescription& c) {
    auto* label = new QLabel(FromUtf8(c.text), parent);
    // A label on the window itself is the boxed caption under the picture;
    // labels in a group name the list to their right.
    if (c.parent == 0) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        Paint(label, Qt::white, Qt::black);
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(false);
        // Unfilled, so the label shows the button face its group shows.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
    return label;
}

bool EventFits(Event event, K kind) {
    switch (event) {
    case Event::Created: return false;  // the window's own entry only
    case Event::ItemSelected: return kind == K::ComboBox;
    case Event::Click: return kind == K::Button || kind == K::CheckBox;
    case Event::LeftButtonPressed: return kind == K::PictureBox;
    }
    return false;
}

std::vector<QImage> SkinImages(SkinPictures& skin) {
    static constexpr const char* kStates[3] = {"normal", "hover", "pressed"};
    for (int i = 0; i < 3; ++i) {
        skin.minimise[i] = BuiltInPicture(std::string("minimise_") + kStates[i] + ".png");
        skin.close[i] = BuiltInPicture(std::string("close_") + kStates[i] + ".png");
    }
    skin.logo = BuiltInPicture("logo.jpg");
    std::vector<QImage> all{skin.logo};
    for (int i = 0; i < 3; ++i) {
        all.push_back(skin.minimise[i]);
        all.push_back(skin.close[i]);
    }
    return all;
}

}  // namespace

std::string CheckDescription(const WindowDescription& d) {
    if (d.width <= 0 || d.height <= 0) return "window size";
    if (d.controls.empty()) return "no controls";
    std::set<ControlNumber> numbers{d.ownEntry};
    std::set<std::string_view> names;
    std::set<int> tabs;
    std::set<ControlNumber> groups;
    int statusBars = 0, skins = 0;
    for (const auto& c : d.controls) {
        if (c.kind == K::GroupBox) groups.insert(c.number);
    }
    for (const auto& c : d.controls) {
        const std::string name(c.name);
        if (c.number == 0 || !numbers.insert(c.number).second) return "number of " + name;
        if (c.name.empty() || !names.insert(c.name).second) return "name " + name;
        if (c.parent != 0 && !groups.count(c.parent)) return "parent of " + name;
        if (c.width < 0 || c.height < 0) return "size of " + name;
        if (c.tabOrder < 0 || (c.tabOrder > 0 && !tabs.insert(c.tabOrder).second))
            return "tab order of " + name;
        if (c.kind == K::StatusBar) ++statusBars;
        if (c.kind == K::WindowSkin) ++skins;
    }
    if (statusBars > 1 || skins > 1) return "more than one status bar or skin";
    if (statusBars == 1 && d.statusParts.empty()) return "status bar without parts";
    for (const auto& part : d.statusParts) {
        if (part.width <= 0) return "status part width";
    }
    for (const auto& b : d.bindings) {
        if (b.control == d.ownEntry) {
            if (b.event != Event::Created) return "window event";
            continue;
        }
        const auto c = std::find_if(d.controls.begin(), d.controls.end(),
                                    [&](const ControlDescription& x) { return x.number == b.control; });
        if (c == d.controls.end()) return "binding to an unknown control";
        if (!EventFits(b.event, c->kind)) return "event of " + std::string(c->name);
    }
    return {};
}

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

QWidget* QtPlatform::Control(ControlNumber number) const {
    const auto found = controls_.find(number);
    return found == controls_.end() ? nullptr : found->second;
}

QComboBox* QtPlatform::Combo(ControlNumber list) const {
    return qobject_cast<QComboBox*>(Control(list));
}

void QtPlatform::LoadMainWindow(const WindowDescription& description,
                                std::function<void(Routine)> dispatch) {
    description_ = &description;
    dispatch_ = std::move(dispatch);
    currentControl_ = description.ownEntry;
    if (!CheckDescription(description).empty()) RunTimeError(0, kDescriptionUnreadable);
    if (!QGuiApplication::primaryScreen()) RunTimeError(0, kWindowNotLoaded);
    BuildWindow(description);
    currentControl_ = 0;

    for (const auto& b : description.bindings) {
        if (b.control == description.ownEntry && b.event == Event::Created) {
            Fire(b.control, b.routine);
        }
    }
    if (window_ && !closed_ && !window_->isVisible()) ShowMainWindow();
}

void QtPlatform::BuildWindow(const WindowDescription& d) {
    const bool skinned = std::any_of(d.controls.begin(), d.controls.end(),
                                     [](const ControlDescription& c) { return c.kind == K::WindowSkin; });
    SkinPictures skin;
    std::vector<QImage> pictures;
    if (skinned) pictures = SkinImages(skin);
    const QImage icon = BuiltInPicture("icon.png");
    const QImage tipCode = BuiltInPicture("tip_code.jpg");
    pictures.push_back(icon);
    pictures.push_back(tipCode);
    if (std::any_of(pictures.begin(), pictures.end(), [](const QImage& p) { return p.isNull(); })) {
        RunTimeError(0, kDescriptionUnreadable);
    }

    window_ = std::make_unique<SkinWindow>();
    SkinWindow* window = window_.get();
    window->setObjectName("mainWindow");
    window->setWindowTitle(FromUtf8(d.title));
    window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    window->setFixedSize(d.width, d.height);
    Paint(window, ButtonFace(), Qt::black);
    if (skinned) window->ApplySkin(skin);
    window->SetClosedHandler([this] { Closed(); });

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->move(screen.x() + CentredOrigin(screen.width(), d.width),
                 screen.y() + CentredOrigin(screen.height(), d.height));

    // Later siblings stack above earlier ones, so build from the bottom up.
    for (auto c = d.controls.rbegin(); c != d.controls.rend(); ++c) {
        QWidget* widget = nullptr;
        switch (c->kind) {
        case K::EditBox: widget = MakeEditBox(window, c->text); break;
        case K::Button: widget = MakeButton(window, c->text); break;
        case K::CheckBox: widget = MakeCheckBox(window, c->text); break;
        case K::Label: widget = MakeLabel(window, *c); break;
        case K::ComboBox: widget = MakeComboBox(window); break;
        case K::GroupBox: widget = new QGroupBox(FromUtf8(c->text), window); break;
        case K::PictureBox: {
            auto* picture = new PictureBox(window);
            picture->SetPicture(tipCode);
            Paint(picture, ButtonFace(), Qt::black);
            widget = picture;
            break;
        }
        case K::StatusBar: {
            statusBar_ = new PartedStatusBar(window);
            for (const auto& part : d.statusParts) statusBar_->AddPart(part.width, FromUtf8(part.text));
            Paint(statusBar_, ButtonFace(), Qt::black);
            widget = statusBar_;
            break;
        }
        case K::WindowSkin: continue;  // the skin is the window's frame, not a widget
        }
        widget->setObjectName(FromUtf8(c->name));
        widget->setFocusPolicy(c->tabOrder > 0 ? Qt::StrongFocus : Qt::NoFocus);
        controls_[c->number] = widget;
    }
    for (auto c = d.controls.rbegin(); c != d.controls.rend(); ++c) {
        QWidget* widget = Control(c->number);
        if (!widget) continue;
        if (c->parent != 0) {
            widget->setParent(Control(c->parent));
            widget->show();
        }
        widget->setGeometry(c->x, c->y, c->width, c->height);
    }

    std::vector<const ControlDescription*> tabbed;
    for (const auto& c : d.controls) {
        if (c.tabOrder > 0 && Control(c.number)) tabbed.push_back(&c);
    }
    std::sort(tabbed.begin(), tabbed.end(),
              [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    for (std::size_t i = 1; i < tabbed.size(); ++i) {
        QWidget::setTabOrder(Control(tabbed[i - 1]->number), Control(tabbed[i]->number));
    }
    if (!tabbed.empty()) Control(tabbed.front()->number)->setFocus();

    for (const auto& b : d.bindings) {
        QWidget* widget = Control(b.control);
        if (!widget) continue;
        const ControlNumber number = b.control;
        const Routine routine = b.routine;
        auto fire = [this, number, routine] { Fire(number, routine); };
        switch (b.event) {
        case Event::Created: break;
        case Event::ItemSelected:
            // Runs once the list has closed and shows the pick, like a posted message.
            QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, widget, fire,
                             Qt::QueuedConnection);
            break;
        case Event::Click:
            QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked,
                             widget, fire);
            break;
        case Event::LeftButtonPressed:
            QObject::connect(static_cast<PictureBox*>(widget), &PictureBox::leftButtonPressed,
                             widget, fire);
            break;
        }
    }
}

void QtPlatform::Fire(ControlNumber control, Routine routine) {
    if (failing_ || !dispatch_) return;
    const ControlNumber outer = currentControl_;
    currentControl_ = control;
    dispatch_(routine);
    currentControl_ = outer;
}

void QtPlatform::Closed() {
    closed_ = true;
    if (loop_) loop_->exit(0);
}

void QtPlatform::ShowMainWindow() {
    if (!window_ || closed_) return;
    window_->show();
    window_->activateWindow();
    if (shownObserver_) shownObserver_();
}

void QtPlatform::RunMessageLoop() {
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
        if (combo->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

void QtPlatform::SetStatusText(std::string_view text) {
    if (statusBar_) statusBar_->SetPartText(0, FromUtf8(text));
}

std::string QtPlatform::EditText(ControlNumber edit) {
    auto* box = qobject_cast<QPlainTextEdit*>(Control(edit));
    if (!box) return {};
    const QTextDocument* document = box->document();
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
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::chrono::steady_clock::time_point QtPlatform::MonotonicNow() {
    return std::chrono::steady_clock::now();
}

std::int32_t QtPlatform::MSPLogin(const char* user, const char* password, const char* params) {
    return library_->MSPLogin(user, password, params);
}

const char* QtPlatform::QTTSSessionBegin(const char* params, std::int32_t* errorCode) {
    return library_->QTTSSessionBegin(params, errorCode);
}

std::int32_t QtPlatform::QTTSTextPut(const char* session, const char* text, std::uint32_t length,
                                     const char* params) {
    return library_->QTTSTextPut(session, text, length, params);
}

const void* QtPlatform::QTTSAudioGet(const char* session, std::uint32_t* length,
                                     std::int32_t* status, std::int32_t* errorCode) {
    return library_->QTTSAudioGet(session, length, status, errorCode);
}

std::int32_t QtPlatform::QTTSSessionEnd(const char* session, const char* reason) {
    return library_->QTTSSessionEnd(session, reason);
}

void QtPlatform::RunTimeError(int code, std::string_view message) {
    // No routine runs while the box is up; its loop still delivers queued events.
    failing_ = true;
    const std::uint32_t window = description_ ? description_->windowNumber : 0;
    try {
        ShowErrorBox(kErrorBoxTitle, ErrorBoxText(code, message, window, currentControl_));
    } catch (...) {
        failing_ = false;
        throw;
    }
    // The exit routine is dropped: sounds stop, the library is released, and
    // the process ends at once with -1.
    StopAllSounds();
    ReleaseSpeechLibrary();
    std::fflush(nullptr);
    std::_Exit(255);
}

void QtPlatform::StopAllSounds() {
    if (player_) player_->StopAll();
}

void QtPlatform::ReleaseSpeechLibrary() { library_.reset(); }

}  // namespace vw
