/*
 * Notes the failed size in an unsynchronised file-local variable that the message later reads
 * back.
 */
#include "platform/allocation.h"

#include <new>

namespace vw {
namespace {
std::size_t lastFailedRequest = 0;
}

void AllocationFailed(std::size_t bytes) {
    lastFailedRequest = bytes;
    throw std::bad_alloc();
}

std::string AllocationFailureMessage() {
    return "分配 " + std::to_string(lastFailedRequest) + " 字节内存失败!";
}

}  // namespace vw
