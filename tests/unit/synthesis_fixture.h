// A started program on the fake platform, for the tests of the settings
// lists, the synthesis request, the collection and the WAVE image: the window
// is loaded, the lists hold their defaults, and the login's traces are
// cleared. With it, the temporary folder of tests/support/harness.
// One thread, like the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "fake_platform.h"
#include "folders.h"

namespace vw::test {

struct Started {
    FakePlatform platform;
    App app{platform, platform.library};
    Started() {
        platform.LoadMainWindow(MainWindowDescription(), [this](Routine r) { Dispatch(app, r); });
        platform.library.calls.clear();
        platform.statusHistory.clear();
        platform.journal.clear();
        platform.processEventsCalls = 0;
    }
    // Picks the item whose text is `text`, as a user would.
    void Pick(ControlNumber list, const std::string& text) {
        if (!platform.UserPickItem(list, text)) ADD_FAILURE() << "no item " << text;
    }
    std::vector<std::string> Calls() const { return platform.library.FunctionsCalled(); }
};

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace vw::test
