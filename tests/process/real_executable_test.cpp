// The built executable, started as users start it, on an X server and driven
// with xdotool: copied with a libmsc.so into another folder it runs and ends
// with exit code 0 when closed; without one it shows the error box, and
// closing the box ends it with 255. It starts on a server that ends with its
// last client. Without a display, or with one that refuses it, it says so in
// one line and ends with 255.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "folders.h"
#include "servers.h"
#include "subprocess.h"
#include "wait.h"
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

TEST_F(RealExecutable, StartsOnAServerThatEndsWithItsLastClient) {
    // Where a bare server resets when its last client leaves, and meanwhile
    // refuses connections, this one ends: a display check that let its
    // connection go before Qt had its own would end it every time.
    PrivateXServer bare({"-terminate"});
    if (bare.server.address.empty()) GTEST_SKIP() << bare.server.unavailable;
    display = bare.server.address;
    folder.CopyIn(BuildBin() + "/libmsc.so");
    Process program({{executable}, Env()});
    // A client of ours coming first would end the server when it left.
    ASSERT_TRUE(WaitUntil(30s, [&] { return bare.HasClient(); }, [&] { return program.Running(); })) << "the program never connected; it ended with "
                                  << program.Wait(0ms).value_or(-1);
    EXPECT_FALSE(FindWindow(program, "[青砚工具箱]声线工坊V1.1").empty()) << "no main window";
    EXPECT_TRUE(bare.Running()) << "the server ended under the program";
}

// Started without QT_QPA_PLATFORM and display variables, then with `env`:
// the program says in one line what is missing, naming each text of
// `named`, and ends with 255.
void ExpectsNoDisplay(const std::string& name, const Environment& env, const std::vector<std::string>& named) {
    ASSERT_FALSE(BuildBin().empty()) << "VW_BUILD_BIN is not set";
    Environment start = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt},
                         {"WAYLAND_SOCKET", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};
    for (const auto& [variable, value] : env) start[variable] = value;
    // Standard error only, then the exit code.
    const std::string out = Capture(
        {"sh", "-c", "\"$0\" 2>&1 >/dev/null; echo \"exit $?\"", BuildBin() + "/voice-workshop"}, start);
    const auto exitLine = out.rfind("exit ");
    ASSERT_NE(exitLine, std::string::npos) << name << ": " << out;
    EXPECT_EQ(out.substr(exitLine), "exit 255\n") << name;
    const std::string said = out.substr(0, exitLine);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << name << ": " << said;
    EXPECT_EQ(said.rfind("载入启动窗口失败：", 0), 0u) << name << ": " << said;
    for (const std::string& text : named) {
        EXPECT_NE(said.find(text), std::string::npos) << name << ": " << said << " does not name " << text;
    }
}

TEST(RealExecutableWithoutDisplay, SaysSoInOneLineAndEndsWith255) {
    int unused = 99;  // a display number no server listens on
    while (access(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), F_OK) == 0) ++unused;
    const std::string nowhere = ":" + std::to_string(unused);
    const TempFolder runtime;  // a Wayland runtime folder with no compositor's socket
    const std::string runtimeFolder = runtime.path.string();
    struct Case {
        std::string name;
        Environment env;
        std::vector<std::string> named;
    } cases[] = {
        {"no display variables", {}, {"DISPLAY 未设置"}},
        {"no server at DISPLAY", {{"DISPLAY", nowhere}}, {"DISPLAY=" + nowhere}},
        {"DISPLAY without a number", {{"DISPLAY", "nonsense"}}, {"DISPLAY=nonsense"}},
        {"the X platform asked for, no server",
         {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", nowhere}},
         {"DISPLAY=" + nowhere}},
        {"WAYLAND_DISPLAY naming nothing",
         {{"WAYLAND_DISPLAY", "vw-no-compositor"}, {"XDG_RUNTIME_DIR", runtimeFolder}},
         {"WAYLAND_DISPLAY=vw-no-compositor", "DISPLAY 未设置"}},
        {"WAYLAND_DISPLAY without a runtime folder",
         {{"WAYLAND_DISPLAY", "vw-no-compositor"}, {"XDG_RUNTIME_DIR", std::nullopt}},
         {"WAYLAND_DISPLAY=vw-no-compositor", "XDG_RUNTIME_DIR"}},
        {"the Wayland platform asked for, no compositor, no server at DISPLAY",
         {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "vw-no-compositor"},
          {"XDG_RUNTIME_DIR", runtimeFolder}, {"DISPLAY", nowhere}},
         {"WAYLAND_DISPLAY=vw-no-compositor", "DISPLAY=" + nowhere}},
    };
    for (const auto& c : cases) ExpectsNoDisplay(c.name, c.env, c.named);
}

TEST(RealExecutableWithoutDisplay, ServerRefusingUsIsNoDisplay) {
    // A server that admits only holders of its cookie, and no cookie here.
    const TempFolder folder;
    const std::string cookieFile = (folder.path / "cookie").string();
    {
        const std::string name = "MIT-MAGIC-COOKIE-1";
        // Any address and display: family 0xffff, an empty address and number.
        std::string entry = {'\xff', '\xff', 0, 0, 0, 0, 0, static_cast<char>(name.size())};
        entry += name + std::string("\0\x10", 2) + "vw-cookie-16byte";
        std::ofstream(cookieFile, std::ios::binary) << entry;
    }
    PrivateXServer guarded({"-auth", cookieFile});
    if (guarded.server.address.empty()) GTEST_SKIP() << guarded.server.unavailable;
    ExpectsNoDisplay("no cookie", {{"DISPLAY", guarded.server.address}, {"XAUTHORITY", cookieFile + ".none"}},
                     {"DISPLAY=" + guarded.server.address, "Authorization required"});
}

}  // namespace
}  // namespace vw::test
