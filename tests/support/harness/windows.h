// Finding a program's window on an X server, through xdotool (which the
// caller has checked is installed). Test thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "subprocess.h"

namespace vw::test {

using WindowId = unsigned long;

// The mapped window of `program` on `display` whose title is exactly
// `title`, once there is one; nullopt when `program` ends or `limit` passes
// first.
std::optional<WindowId> FindWindow(Process& program, const std::string& title, const std::string& display,
                                   std::chrono::milliseconds limit);

}  // namespace vw::test
