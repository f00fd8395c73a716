// Files: the executable's folder and writing a new file so that it either
// appears whole under its name or not at all. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.h"

namespace vw {

// Folder holding the running executable, without a trailing "/".
std::string ExecutableFolder();

// Writes `bytes` to an unnamed file in `path`'s folder (a hidden temporary
// name where the file system has no unnamed files), checks every write and
// the final flush, then links it into place without replacing anything.
WriteOutcome WriteNewFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vw
