/*
 * Checks a window description and turns it into Qt widgets. CheckDescription returns the first
 * problem it finds as a short phrase, or an empty string, and QtPlatform calls it before
 * BuildMainWindow. BuildMainWindow loads the built-in pictures first and returns an empty
 * BuiltWindow if any of them fails. It then creates the window and one widget per control, moves
 * grouped controls into their group boxes, chains the tab order and connects each binding to the
 * FireHandler. The window owns every widget through Qt parenting; BuiltWindow's map only points at
 * them.
 */
#include "platform/qt/window_builder.h"

#include <algorithm>
#include <set>
#include <vector>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/pictures.h"

namespace vw {

namespace {

using K = ControlKind;

// A drop-down list is at least this high, field and dropped list together.
constexpr int kMinimumDropHeight = 160;

// The application's button colour, used as the background of the window, the picture box and the
// status bar.
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// Both Window and Base are set, so plain widgets and text widgets take the same colour. Automatic
// background fill makes a child widget paint that colour itself.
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
    // `inner_` is not owned here; each call is forwarded to it.
    TallerItems(QAbstractItemDelegate* inner, QObject* parent)
        : QAbstractItemDelegate(parent), inner_(inner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        inner_->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Adds one pixel to every row's height, which also makes the dropped list taller.
        return inner_->sizeHint(option, index) + QSize(0, 1);
    }
    // Editor events are forwarded, so picking an item behaves as it does with the inner delegate.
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
    // The larger of the two counts is kept, so this never lowers the number of rows the combo
    // already shows.
    combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(),
                                       (kMinimumDropHeight + rowHeight - 1) / rowHeight));
    return combo;
}

QPlainTextEdit* MakeEditBox(QWidget* parent, std::string_view text) {
    auto* edit = new QPlainTextEdit(parent);
    // Lines wrap at the box's width, so a horizontal scroll bar is never needed; the vertical bar
    // is always shown.
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of inserting a tab character, which keeps the tab chain
    // working through the box.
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
    // The cursor is placed at the start so that the box shows the text's first line.
    edit->moveCursor(QTextCursor::Start);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, std::string_view text) {
    auto* button = new QPushButton(FromUtf8(text), parent);
    // Not a default button, so Enter pressed in another control does not click it.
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

// Gives the event each kind of control can raise. CheckDescription refuses other pairs, and the
// connections in BuildMainWindow cast widgets on the strength of it.
bool EventFits(Event event, K kind) {
    switch (event) {
    // Created is handled before this call, as the window entry's only event, so no control may
    // have it.
    case Event::Created: return false;  // the window's own entry only
    case Event::ItemSelected: return kind == K::ComboBox;
    case Event::Click: return kind == K::Button || kind == K::CheckBox;
    case Event::LeftButtonPressed: return kind == K::PictureBox;
    }
    return false;
}

// Fills `skin` and returns all seven pictures in one list, so the caller can test every one for
// null at once.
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

QWidget* BuiltWindow::Control(ControlNumber number) const {
    const auto found = controls.find(number);
    return found == controls.end() ? nullptr : found->second;
}

std::string CheckDescription(const WindowDescription& d) {
    if (d.width <= 0 || d.height <= 0) return "window size";
    if (d.controls.empty()) return "no controls";
    // The window's own number is seeded first, so no control can share it.
    std::set<ControlNumber> numbers{d.ownEntry};
    std::set<std::string_view> names;
    std::set<int> tabs;
    std::set<ControlNumber> groups;
    int statusBars = 0, skins = 0;
    // Groups are gathered in a first pass, so a control may name a group box listed after it.
    for (const auto& c : d.controls) {
        if (c.kind == K::GroupBox) groups.insert(c.number);
    }
    for (const auto& c : d.controls) {
        const std::string name(c.name);
        // Number 0 is refused because parent 0 stands for the window itself.
        if (c.number == 0 || !numbers.insert(c.number).second) return "number of " + name;
        if (c.name.empty() || !names.insert(c.name).second) return "name " + name;
        if (c.parent != 0 && !groups.count(c.parent)) return "parent of " + name;
        if (c.width < 0 || c.height < 0) return "size of " + name;
        // Tab order 0 leaves a control out of the tab chain; positive values must be unique.
        if (c.tabOrder < 0 || (c.tabOrder > 0 && !tabs.insert(c.tabOrder).second))
            return "tab order of " + name;
        if (c.kind == K::StatusBar) ++statusBars;
        if (c.kind == K::WindowSkin) ++skins;
    }
    if (statusBars > 1 || skins > 1) return "more than one status bar or skin";
    // A status bar needs parts, and every part needs a positive width; PartRect adds the widths
    // together.
    if (statusBars == 1 && d.statusParts.empty()) return "status bar without parts";
    for (const auto& part : d.statusParts) {
        if (part.width <= 0) return "status part width";
    }
    for (const auto& b : d.bindings) {
        if (b.control == d.ownEntry) {
            if (b.event != Event::Created) return "window event";
            continue;
        }
        // Finds the bound control by number, with a linear search for each binding.
        const auto c = std::find_if(d.controls.begin(), d.controls.end(),
                                    [&](const ControlDescription& x) { return x.number == b.control; });
        if (c == d.controls.end()) return "binding to an unknown control";
        if (!EventFits(b.event, c->kind)) return "event of " + std::string(c->name);
    }
    return {};
}

BuiltWindow BuildMainWindow(const WindowDescription& d, const FireHandler& fire) {
    const bool skinned = std::any_of(d.controls.begin(), d.controls.end(),
                                     [](const ControlDescription& c) { return c.kind == K::WindowSkin; });
    SkinPictures skin;
    std::vector<QImage> pictures;
    if (skinned) pictures = SkinImages(skin);
    // The icon and the tip picture are loaded for every window, skinned or not.
    const QImage icon = BuiltInPicture("icon.png");
    const QImage tipCode = BuiltInPicture("tip_code.jpg");
    pictures.push_back(icon);
    pictures.push_back(tipCode);
    BuiltWindow built;
    // The empty BuiltWindow has a null window, which LoadMainWindow reports as an unreadable
    // description.
    if (std::any_of(pictures.begin(), pictures.end(), [](const QImage& p) { return p.isNull(); })) {
        return built;
    }

    built.window = std::make_unique<SkinWindow>();
    SkinWindow* window = built.window.get();
    window->setObjectName("mainWindow");
    window->setWindowTitle(FromUtf8(d.title));
    window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // The size is fixed before ApplySkin, because the caption buttons are placed from the window's
    // width.
    window->setFixedSize(d.width, d.height);
    Paint(window, ButtonFace(), Qt::black);
    if (skinned) window->ApplySkin(skin);

    // Offsets are taken within the primary screen's geometry, so the window lands on that screen
    // even when it does not start at 0, 0.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window->move(screen.x() + CentredOrigin(screen.width(), d.width),
                 screen.y() + CentredOrigin(screen.height(), d.height));

    // Later siblings stack above earlier ones, so build from the bottom up.
    for (auto c = d.controls.rbegin(); c != d.controls.rend(); ++c) {
        // Every widget starts as a child of the window; grouped ones are moved into their groups
        // in the next pass.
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
            built.statusBar = new PartedStatusBar(window);
            for (const auto& part : d.statusParts) built.statusBar->AddPart(part.width, FromUtf8(part.text));
            Paint(built.statusBar, ButtonFace(), Qt::black);
            widget = built.statusBar;
            break;
        }
        // Skipping the registration below gives the skin no entry in the map, so Control returns
        // null for its number.
        case K::WindowSkin: continue;  // the skin is the window's frame, not a widget
        }
        // Control names are unique by CheckDescription, so each object name picks out one widget.
        widget->setObjectName(FromUtf8(c->name));
        // Only controls in the tab chain can take the focus by click or by Tab.
        widget->setFocusPolicy(c->tabOrder > 0 ? Qt::StrongFocus : Qt::NoFocus);
        built.controls[c->number] = widget;
    }
    // Done in a second pass so that every group box exists before its children move into it; the
    // reverse order again keeps the stacking.
    for (auto c = d.controls.rbegin(); c != d.controls.rend(); ++c) {
        QWidget* widget = built.Control(c->number);
        if (!widget) continue;
        if (c->parent != 0) {
            widget->setParent(built.Control(c->parent));
            // setParent hides a widget, so it is shown again; controls placed directly on the
            // window appear together with the window.
            widget->show();
        }
        // Coordinates are relative to the parent, so a grouped control is placed within its group
        // box.
        widget->setGeometry(c->x, c->y, c->width, c->height);
    }

    std::vector<const ControlDescription*> tabbed;
    for (const auto& c : d.controls) {
        if (c.tabOrder > 0 && built.Control(c.number)) tabbed.push_back(&c);
    }
    // The sort is not stable, but tab orders are unique after the check, so the result is fixed.
    std::sort(tabbed.begin(), tabbed.end(),
              [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    for (std::size_t i = 1; i < tabbed.size(); ++i) {
        // Links each control to the next one, building one chain from the lowest tab order to the
        // highest.
        QWidget::setTabOrder(built.Control(tabbed[i - 1]->number), built.Control(tabbed[i]->number));
    }
    // The control with the lowest tab order gets the first focus.
    if (!tabbed.empty()) built.Control(tabbed.front()->number)->setFocus();

    for (const auto& b : d.bindings) {
        QWidget* widget = built.Control(b.control);
        if (!widget) continue;
        const ControlNumber number = b.control;
        const Routine routine = b.routine;
        // Copies `fire`, the number and the routine, so the connection outlives this call.
        auto fired = [fire, number, routine] { fire(number, routine); };
        switch (b.event) {
        // Created bindings are run by LoadMainWindow, not by a signal.
        case Event::Created: break;
        case Event::ItemSelected:
            // Runs once the list has closed and shows the pick, like a posted message.
            QObject::connect(static_cast<QComboBox*>(widget), &QComboBox::activated, widget, fired,
                             Qt::QueuedConnection);
            break;
        // `clicked` serves both push buttons and check boxes; EventFits allows Click only for
        // those two kinds.
        case Event::Click:
            QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked,
                             widget, fired);
            break;
        case Event::LeftButtonPressed:
            // Using the widget as the context object ends the connection when the widget is
            // destroyed.
            QObject::connect(static_cast<PictureBox*>(widget), &PictureBox::leftButtonPressed,
                             widget, fired);
            break;
        }
    }
    return built;
}

}  // namespace vw
