/*
 * Builds the error-box text naming how many bytes an allocation asked for.
 */
#include "base/allocation.h"

namespace vw {

std::string AllocationFailureMessage(std::size_t bytes) {
    return "分配 " + std::to_string(bytes) + " 字节内存失败!";
}

}  // namespace vw
