#include "platform/qt/qt_program.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The connection that found the display, kept until Qt holds its own: an X
// server with no other client resets when its last client leaves and refuses
// connections meanwhile, which a probe closed at once would bring about.
int heldProbe = -1;

// Whether a stream socket at `address` accepts a connection within a moment;
// a connection made is kept in heldProbe.
bool Connects(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected = ::connect(fd, address, length) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&p, 1, 2000) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected && heldProbe < 0) {
        heldProbe = fd;
    } else {
        ::close(fd);
    }
    return connected;
}

bool UnixSocketConnects(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with NUL
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                               (abstract ? 0 : 1));
    return Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpConnects(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next)
        connected = Connects(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return connected;
}

// Whether an X server answers at `display` ("[host]:number[.screen]"), as
// far as a connection tells; forms this does not know are left to Qt.
bool XServerAnswers(const std::string& display) {
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    if (host.find('/') != std::string::npos) return true;
    const std::string rest = display.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string number = rest.substr(0, digits);
    if (number.empty() || number.size() > 5) return false;
    if (host.empty() || host == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        return UnixSocketConnects(socket, true) || UnixSocketConnects(socket, false);
    }
    return TcpConnects(host, 6000 + std::stoi(number));
}

// Qt ends the process inside QApplication when its platform finds no display,
// so the program looks first. A platform named in QT_QPA_PLATFORM that needs
// no window system (offscreen, vnc...) is left to Qt. Returns what is
// missing, or "" when there is a display to use.
std::string MissingDisplay() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.find("xcb") == std::string::npos &&
        platform.find("wayland") == std::string::npos)
        return {};
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string socket =
            wayland.front() == '/' ? wayland : Environment("XDG_RUNTIME_DIR") + "/" + wayland;
        if (UnixSocketConnects(socket, false)) return {};
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty()) return "没有可用的显示（DISPLAY 未设置）";
    if (!XServerAnswers(display)) return "无法连接显示 DISPLAY=" + display;
    return {};
}

}  // namespace

int RunQtProgram(int argc, char** argv, const ProgramBody& program, const QtProgramOptions& options) {
    if (const std::string missing = MissingDisplay(); !missing.empty()) {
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
    if (heldProbe >= 0) {
        ::close(heldProbe);
        heldProbe = -1;
    }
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
