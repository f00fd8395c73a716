// The pictures built into the program, by file name ("logo.jpg"). Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vw {

// Empty when no file of that name was built in.
std::span<const std::uint8_t> EmbeddedFile(std::string_view name);

}  // namespace vw
