// A started program on the fake platform, for the tests of the synthesis
// request, the collection and the WAVE image: the window is loaded, the lists
// hold their defaults, and the login's traces are cleared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "fake_platform.h"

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
        const auto& items = platform.Control(list).items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == text) {
                platform.UserPick(list, static_cast<int>(i));
                return;
            }
        }
        ADD_FAILURE() << "no item " << text;
    }
    std::vector<std::string> Calls() const { return platform.library.FunctionsCalled(); }
};

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A fresh folder under the system's temporary folder, removed with its files.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "vw-test.XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The names of the entries in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::uint8_t> Read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace vw::test
