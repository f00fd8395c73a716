// A desktop of the test program's own for driving the real executable as a
// user does, on the X and sound servers of tests/support/harness/servers.h:
// real input events through xdotool; window places, drop-down lists and
// screenshots read through Xlib; the null sink's sound recorded with parec.
// Test thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "folders.h"
#include "subprocess.h"
#include "windows.h"

namespace vw::test {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r);

class Desktop {
public:
    // The desktop of this test program, started at the first call.
    static Desktop& Get();
    ~Desktop();

    // Why there is no X server to use ("" when there is one).
    const std::string& Unavailable() const { return unavailable_; }
    // Why no sound can be recorded ("" when it can).
    const std::string& SoundUnavailable() const { return soundUnavailable_; }

    // What a program started on this desktop needs in its environment.
    test::Environment Environment() const;

    Rect Screen() const;
    std::optional<Rect> Place(WindowId window) const;  // in screen coordinates
    // The mapped window named exactly `title`, once `program` shows it.
    std::optional<WindowId> FindWindow(Process& program, const std::string& title,
                                       std::chrono::seconds limit);
    // The drop-down list windows now shown (override-redirect and mapped).
    std::vector<WindowId> ShownPopups() const;

    // Real input events at screen coordinates and to the focused window.
    void Click(int x, int y) const;
    void Focus(WindowId window) const;
    void Keys(const std::vector<std::string>& keys) const;
    void Type(const std::string& text) const;

    // The screen's pixels in `area`, each 0x00RRGGBB, row by row.
    std::vector<std::uint32_t> Grab(const Rect& area) const;
    // Writes `area` as a PNG file; false when it could not.
    bool SavePng(const Rect& area, const std::string& path) const;

    // Records the null sink's sound (16 kHz mono s16le) into a file until
    // destroyed; starts only once the first bytes have arrived.
    class Recording {
    public:
        explicit Recording(const Desktop& desktop, const std::string& file);
        bool Started() const { return started_; }
        std::vector<std::int16_t> Samples() const;

    private:
        std::string file_;
        std::unique_ptr<Process> recorder_;
        bool started_ = false;
    };

private:
    Desktop();
    std::string Run(const std::vector<std::string>& argv) const;

    std::string unavailable_;
    std::string soundUnavailable_;
    std::string display_;
    void* connection_ = nullptr;  // Display*
    std::string pulseServer_;
};

}  // namespace vw::test
