// A main window built by the Qt run time from the program's description, with
// a dispatcher that records the routines the bindings fire instead of running
// the program. No speech library is reachable from its folder. The Qt
// application's thread only.
#pragma once

#include <functional>
#include <vector>

#include <QTest>
#include <QWidget>

#include "app/main_window_description.h"
#include "platform/qt/qt_platform.h"

namespace vw::test {

class LoadedWindow {
public:
    LoadedWindow() {
        platform.LoadMainWindow(MainWindowDescription(), [this](Routine routine) {
            routines.push_back(routine);
            if (onRoutine) onRoutine(routine);
        });
        window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        routines.clear();
    }

    QWidget* window() { return platform.MainWindow(); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        T* widget = window()->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Lets queued calls (the item-selected event) and posted events run.
    void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QtPlatform platform{"/nonexistent-voice-workshop-folder"};
    std::vector<Routine> routines;
    std::function<void(Routine)> onRoutine;
};

}  // namespace vw::test
