/*
 * Runs a private desktop for end-to-end tests. The constructor checks for xdotool, takes the X
 * server from OwnXServer and opens one Xlib connection that lives as long as the singleton, then
 * takes the sound server and checks for parec. It records the first missing piece as the reason in
 * unavailable_ or soundUnavailable_. Screen reads (geometry, popups, pixels) go through that
 * connection, while input events run xdotool as a child process with DISPLAY set. Grab feeds
 * SavePng, and Recording runs parec into a file that Samples decodes. The Xlib methods assume an
 * open connection, so callers check Unavailable first.
 */
#include "desktop.h"

#include <png.h>

#include <filesystem>
#include <fstream>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "servers.h"
#include "wait.h"

namespace vw::test {

namespace {

using namespace std::chrono_literals;

::Display* X(void* connection) { return static_cast<::Display*>(connection); }

bool Installed(const std::string& program) {
    // `command -v` prints the program's path only when it is found, so empty output means it is
    // missing.
    return !Capture({"sh", "-c", "command -v " + program}).empty();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

Desktop& Desktop::Get() {
    // The function-local static is built once, on the first Get, and destroyed at exit, which
    // closes the display.
    static Desktop desktop;
    return desktop;
}

Desktop::Desktop() {
    if (!Installed("xdotool")) {
        unavailable_ = "xdotool is not installed (apt-get install xdotool)";
        return;
    }
    const Server& x = OwnXServer();
    unavailable_ = x.unavailable;
    display_ = x.address;
    // A server reason stops here, before any connection is opened; display_ still keeps the
    // address.
    if (!unavailable_.empty()) return;
    connection_ = XOpenDisplay(display_.c_str());
    if (connection_ == nullptr) {
        unavailable_ = "cannot open the X display " + display_;
        return;
    }
    const Server& sound = OwnSoundServer();
    soundUnavailable_ = sound.unavailable;
    pulseServer_ = sound.address;
    // parec is looked for only when a sound server exists, so the server's own reason takes
    // precedence.
    if (soundUnavailable_.empty() && !Installed("parec")) soundUnavailable_ = "parec is not installed";
}

Desktop::~Desktop() {
    if (connection_) XCloseDisplay(X(connection_));
}

Environment Desktop::Environment() const {
    // xcb makes Qt draw through X11 on this display; PULSE_SERVER is added only when a sound
    // server address exists.
    test::Environment env{{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}};
    if (!pulseServer_.empty()) env["PULSE_SERVER"] = pulseServer_;
    return env;
}

std::string Desktop::Run(const std::vector<std::string>& argv) const {
    return Capture(argv, {{"DISPLAY", display_}});
}

Rect Desktop::Screen() const {
    ::Display* d = X(connection_);
    return {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
}

std::optional<Rect> Desktop::Place(WindowId window) const {
    ::Display* d = X(connection_);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // Maps the window's origin to root coordinates, so a window nested inside a frame gets its
    // absolute place rather than a place relative to its parent.
    if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
    return Rect{x, y, a.width, a.height};
}

std::optional<WindowId> Desktop::FindWindow(Process& program, const std::string& title,
                                            std::chrono::seconds limit) {
    return test::FindWindow(program, title, display_, limit);
}

std::vector<WindowId> Desktop::ShownPopups() const {
    ::Display* d = X(connection_);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> out;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        // Popup lists bypass the window manager through override_redirect; IsViewable also
        // requires every ancestor to be mapped.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect) {
            out.push_back(children[i]);
        }
    }
    // XQueryTree allocates the children array, which must be freed here.
    if (children) XFree(children);
    return out;
}

void Desktop::Click(int x, int y) const {
    // --sync waits until the pointer has arrived before clicking.
    Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void Desktop::Focus(WindowId window) const {
    Run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
}

void Desktop::Keys(const std::vector<std::string>& keys) const {
    if (keys.empty()) return;
    // A 40 ms pause between keystrokes.
    std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
}

void Desktop::Type(const std::string& text) const {
    Run({"xdotool", "type", "--delay", "40", text});
}

std::vector<std::uint32_t> Desktop::Grab(const Rect& area) const {
    ::Display* d = X(connection_);
    XImage* image = XGetImage(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    // A failed XGetImage, for instance on an area outside the screen, yields an empty vector,
    // which SavePng treats as failure.
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Keeps the low 24 bits so any top byte is dropped: 0xff2b3a4c becomes 0x2b3a4c.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
        }
    }
    XDestroyImage(image);
    return pixels;
}

bool Desktop::SavePng(const Rect& area, const std::string& path) const {
    const std::vector<std::uint32_t> pixels = Grab(area);
    if (pixels.empty()) return false;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
        // Splits 0x2b3a4c into the bytes 0x2b, 0x3a and 0x4c.
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(area.width);
    image.height = static_cast<png_uint_32>(area.height);
    image.format = PNG_FORMAT_RGB;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A row stride of 0 lets libpng derive each row's length from the width and format.
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

Desktop::Recording::Recording(const Desktop& desktop, const std::string& file) : file_(file) {
    // Without sound, no recorder is started and started_ stays false.
    if (!desktop.SoundUnavailable().empty()) return;
    recorder_ = std::make_unique<Process>(
        Command{{"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "--latency-msec=10",
                 "--device=@DEFAULT_MONITOR@", file},
                desktop.Environment()},
        std::chrono::seconds(600));
    // The null sink's monitor gives silence while nothing plays, so the
    // first bytes tell that recording has begun.
    started_ = WaitUntil(
        30s,
        [&] {
            std::error_code error;
            // On error file_size returns the largest uintmax_t, which is above 0, so the error
            // check is needed.
            return std::filesystem::file_size(file_, error) > 0 && !error;
        },
        [&] { return recorder_->Running(); });
}

std::vector<std::int16_t> Desktop::Recording::Samples() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A trailing odd byte, half of a sample still being written, is left out.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Little-endian, low byte first: 0x34, 0x12 gives 0x1234. The uint8_t casts keep a signed
        // char from sign-extending.
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

}  // namespace vw::test
