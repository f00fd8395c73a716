// The built executable, started as users start it, on an X server and driven
// with xdotool: copied with a libmsc.so into another folder it runs and ends
// with exit code 0 when closed; without one it shows the error box, and
// closing the box ends it with 255. Without a display it says so in one line
// and ends with 255.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "folders.h"
#include "servers.h"
#include "subprocess.h"
#include "windows.h"

namespace vw::test {
namespace {

using namespace std::chrono_literals;

class RealExecutable : public ::testing::Test {
public:
    void SetUp() override {
        const Server& x = OwnXServer();
        if (x.address.empty()) GTEST_SKIP() << x.unavailable;
        display = x.address;
        if (Capture({"sh", "-c", "command -v xdotool"}, {}).empty()) GTEST_SKIP() << "no xdotool";
        ASSERT_FALSE(BuildBin().empty()) << "VW_BUILD_BIN is not set";
        executable = folder.CopyIn(BuildBin() + "/voice-workshop");
    }

    Environment Env() const {
        return {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}};
    }

    // The id of the program's window named exactly `title`, once it is mapped.
    std::string FindWindow(Process& program, const std::string& title) {
        const auto id = test::FindWindow(program, title, display, 30s);
        return id ? std::to_string(*id) : "";
    }

    void Press(const std::string& window, const char* key) {
        Capture({"xdotool", "windowfocus", "--sync", window, "key", key}, Env());
    }

    std::string display;
    TempFolder folder;
    std::string executable;
};

TEST_F(RealExecutable, CopiedWithItsLibraryRunsAndClosesWithZero) {
    folder.CopyIn(BuildBin() + "/libmsc.so");
    struct Case {
        const char* name;
        std::function<void(RealExecutable&, const std::string&)> close;
    } cases[] = {
        {"Esc", [](RealExecutable& t, const std::string& w) { t.Press(w, "Escape"); }},
        {"skin close button",
         [](RealExecutable& t, const std::string& w) {
             // The close button's middle, at the right of the title band.
             Capture({"xdotool", "mousemove", "--window", w, "454", "21", "click", "1"}, t.Env());
         }},
    };
    for (const auto& c : cases) {
        Process program({{executable}, Env()});
        const std::string window = FindWindow(program, "[青砚工具箱]声线工坊V1.1");
        ASSERT_FALSE(window.empty()) << c.name << ": no main window";
        c.close(*this, window);
        EXPECT_EQ(program.Wait(30s), std::optional<int>(0)) << c.name;
    }
}

TEST_F(RealExecutable, WithoutALibraryTheErrorBoxEndsItWith255) {
    Process program({{executable}, Env()});
    const std::string box = FindWindow(program, "错误");
    ASSERT_FALSE(box.empty()) << "no error box";
    EXPECT_TRUE(program.Running()) << "the box waits for the user";
    Press(box, "Return");
    EXPECT_EQ(program.Wait(30s), std::optional<int>(255));
}

TEST(RealExecutableWithoutDisplay, SaysSoInOneLineAndEndsWith255) {
    ASSERT_FALSE(BuildBin().empty()) << "VW_BUILD_BIN is not set";
    int unused = 99;  // a display number no server listens on
    while (access(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), F_OK) == 0) ++unused;
    struct Case {
        std::string name;
        std::vector<std::string> display;  // what env does with DISPLAY and the Qt platform
    } cases[] = {
        {"DISPLAY unset", {"-u", "DISPLAY"}},
        {"no server at DISPLAY", {"DISPLAY=:" + std::to_string(unused)}},
        {"DISPLAY without a number", {"DISPLAY=nonsense"}},
        {"the X platform asked for, no server", {"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + std::to_string(unused)}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
        argv.insert(argv.end(), c.display.begin(), c.display.end());
        // Standard error only, then the exit code.
        argv.insert(argv.end(), {"sh", "-c", "\"$0\" 2>&1 >/dev/null; echo \"exit $?\"",
                                 BuildBin() + "/voice-workshop"});
        const std::string out = Capture(argv, {});
        const auto exitLine = out.rfind("exit ");
        ASSERT_NE(exitLine, std::string::npos) << c.name << ": " << out;
        EXPECT_EQ(out.substr(exitLine), "exit 255\n") << c.name;
        const std::string said = out.substr(0, exitLine);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_EQ(said.rfind("载入启动窗口失败：", 0), 0u) << c.name << ": " << said;
    }
}

}  // namespace
}  // namespace vw::test
