// Building the main window's widgets from its description: the skinned
// frameless window, each control placed, stacked and in tab order, the status
// bar's parts and the event bindings. QtPlatform builds with it; it knows no
// program routine, only the numbers the description gives.
//
// Window thread only; a QApplication must exist.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QString>

#include "platform/qt/skin_widgets.h"
#include "platform/window_description.h"

class QWidget;

namespace vw {

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Empty when the description can be built; otherwise what is wrong with it.
std::string CheckDescription(const WindowDescription& description);

struct BuiltWindow {
    std::unique_ptr<SkinWindow> window;  // null when a built-in picture is unreadable
    std::unordered_map<ControlNumber, QWidget*> controls;  // owned by the window
    PartedStatusBar* statusBar = nullptr;

    // The control's widget, or null for a number without one (the skin).
    QWidget* Control(ControlNumber number) const;
};

// Called with the control and its routine whenever a bound event happens.
using FireHandler = std::function<void(ControlNumber control, Routine routine)>;

// Builds the window hidden; `description` must pass CheckDescription.
BuiltWindow BuildMainWindow(const WindowDescription& description, const FireHandler& fire);

}  // namespace vw
