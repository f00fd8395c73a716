// The fuzzers decode the bytes they are given; no pictures are built in.
#include "platform/embedded_files.h"

namespace vw {

std::span<const std::uint8_t> EmbeddedFile(std::string_view) { return {}; }

}  // namespace vw
