#include "platform/qt/qt_program.h"

#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>

#include "platform/files.h"
#include "platform/qt/qt_platform.h"

namespace vw {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct XDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// The connection that found the X display, held until Qt has its own: an X
// server with no other client resets when its last client leaves and refuses
// connections meanwhile, which a connection closed at once would bring about.
using XConnection = std::unique_ptr<xcb_connection_t, XDisconnect>;

// What `call` writes to standard error, kept from it and folded into one line
// in parentheses ("" when nothing): libxcb writes the server's refusal there,
// libwayland its complaints, and the program says a missing display in one
// line of its own.
std::string StandardErrorOf(const std::function<void()>& call) {
    int ends[2];
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (saved >= 0) ::close(saved);
        call();
        return {};
    }
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    call();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    for (char& c : said) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    const auto last = said.find_last_not_of(' ');
    said.erase(last == std::string::npos ? 0 : last + 1);
    return said.empty() ? said : "（" + said + "）";
}

// Qt ends the process inside QApplication when its platform finds no display,
// so the program asks first, through the libraries Qt itself connects with.
// A platform named in QT_QPA_PLATFORM that needs no window system (offscreen,
// vnc...) is left to Qt. Returns what is missing, or "" when there is a
// display to use; an X connection made is handed to `held`.
std::string MissingDisplay(XConnection& held) {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.find("xcb") == std::string::npos &&
        platform.find("wayland") == std::string::npos)
        return {};
    // A compositor's socket handed over in WAYLAND_SOCKET is Qt's to take:
    // libwayland takes it out of the environment when it connects.
    if (!Environment("WAYLAND_SOCKET").empty()) return {};
    std::string missing;
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        wl_display* compositor = nullptr;
        const std::string said = StandardErrorOf([&] { compositor = wl_display_connect(wayland.c_str()); });
        if (compositor) {
            wl_display_disconnect(compositor);
            return {};
        }
        missing = "无法连接显示 WAYLAND_DISPLAY=" + wayland + said + "；";
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        return missing.empty() ? "没有可用的显示（DISPLAY 未设置）" : missing + "DISPLAY 未设置";
    }
    XConnection x;
    const std::string said = StandardErrorOf([&] { x.reset(xcb_connect(display.c_str(), nullptr)); });
    if (xcb_connection_has_error(x.get())) return missing + "无法连接显示 DISPLAY=" + display + said;
    held = std::move(x);
    return {};
}

}  // namespace

int RunQtProgram(int argc, char** argv, const ProgramBody& program, const QtProgramOptions& options) {
    XConnection probe;
    if (const std::string missing = MissingDisplay(probe); !missing.empty()) {
        std::fprintf(stderr, "%s：%s\n", std::string(kWindowNotLoaded).c_str(), missing.c_str());
        return 255;
    }
    const std::string folder =
        options.programFolder.empty() ? ExecutableFolder() : options.programFolder;
    // A folder that cannot be entered leaves the current directory as it
    // was; the program names every file it writes by its full path.
    [[maybe_unused]] const int entered = chdir(folder.empty() ? "/" : folder.c_str());
    // The program reads no command line, so Qt's own options (-reverse,
    // -geometry, -style...) must not reach it either.
    std::string name = argc > 0 && argv[0] ? argv[0] : "voice-workshop";
    char* qtArgv[] = {name.data(), nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    probe.reset();
    QtPlatform platform(folder);
    if (options.shown) {
        platform.SetShownObserver([&platform, &options] { options.shown(platform); });
    }
    const int result = program(platform, platform.Speech());
    platform.StopAllSounds();
    platform.ReleaseSpeechLibrary();
    return result;
}

}  // namespace vw
