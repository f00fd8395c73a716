#include "windows.h"

#include <string_view>
#include <vector>

#include "wait.h"

namespace vw::test {

namespace {

// xdotool matches titles as extended regular expressions.
std::string ExactTitlePattern(const std::string& title) {
    std::string out = "^";
    for (char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out + "$";
}

}  // namespace

std::optional<WindowId> FindWindow(Process& program, const std::string& title, const std::string& display,
                                   std::chrono::milliseconds limit) {
    const std::vector<std::string> search = {"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                             std::to_string(program.pid()), "--name", ExactTitlePattern(title)};
    return WaitUntil(
        limit,
        [&]() -> std::optional<WindowId> {
            const std::string ids = Capture(search, {{"DISPLAY", display}});
            if (ids.empty()) return std::nullopt;
            return std::stoul(ids);
        },
        [&] { return program.Running(); });
}

}  // namespace vw::test
