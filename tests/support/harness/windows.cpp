#include "windows.h"

#include <sstream>
#include <vector>

#include "wait.h"

namespace vw::test {

std::optional<WindowId> FindWindow(Process& program, const std::string& title, const std::string& display,
                                   std::chrono::milliseconds limit) {
    const Environment onDisplay = {{"DISPLAY", display}};
    return WaitUntil(
        limit,
        [&]() -> std::optional<WindowId> {
            std::istringstream ids(Capture(
                {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(program.pid())}, onDisplay));
            // Compared by the title Qt writes in UTF-8 whatever the program's
            // locale (_NET_WM_NAME, which getwindowname reads): a search by
            // name reads the older property, which a program in the C locale
            // fills with mangled text.
            for (std::string id; std::getline(ids, id);) {
                if (Capture({"xdotool", "getwindowname", id}, onDisplay) == title + "\n") return std::stoul(id);
            }
            return std::nullopt;
        },
        [&] { return program.Running(); });
}

}  // namespace vw::test
