// Remembers the size of the last allocation the program asked for in vain, so
// that the error box can name it. Window thread only.
#pragma once

#include <cstddef>
#include <string>

namespace vw {

// Throws std::bad_alloc after noting `bytes`; for growth paths that know
// what they asked for.
[[noreturn]] void AllocationFailed(std::size_t bytes);
// "分配 %d 字节内存失败!" with the last noted size (0 when unknown).
std::string AllocationFailureMessage();

}  // namespace vw
