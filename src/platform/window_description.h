// The main window's description as plain data: the window, its controls and
// the event bindings. The platform layer builds real widgets from it; the
// test fake builds in-memory controls from it. Immutable; any thread may read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vw {

using ControlNumber = std::uint32_t;

enum class ControlKind {
    EditBox,
    Button,
    CheckBox,
    PictureBox,
    Label,
    StatusBar,
    GroupBox,
    ComboBox,
    WindowSkin,
};

enum class Event {
    Created,
    ItemSelected,
    Click,
    LeftButtonPressed,
};

// The routines the bindings name; the program maps each to its handler.
enum class Routine {
    OnMainWindowCreated,
    RefillVoiceList,
    RefillLevelList,
    SelectDefaults,
    StartSynthesis,
    IgnorePicturePress,
};

struct ControlDescription {
    std::string_view name;  // also the widget's objectName
    ControlKind kind;
    ControlNumber number;
    ControlNumber parent;  // 0: the window itself
    int x, y, width, height;
    std::string_view text;  // UTF-8
    int tabOrder;           // 0: takes no focus by Tab; otherwise ascending
};

struct StatusBarPart {
    int width;
    std::string_view text;
};

struct EventBinding {
    ControlNumber control;  // the window's own number for Created
    Event event;
    Routine routine;
};

struct WindowDescription {
    std::uint32_t windowNumber;
    ControlNumber ownEntry;
    std::string_view title;
    int width, height;
    int describedX, describedY;
    std::span<const ControlDescription> controls;  // in stacking order, first on top
    std::span<const StatusBarPart> statusParts;
    std::span<const EventBinding> bindings;
};

// Left/top of a window centred on the screen; quotients round toward zero.
constexpr int CentredOrigin(int screenExtent, int windowExtent) {
    return (screenExtent - windowExtent) / 2;
}

}  // namespace vw
