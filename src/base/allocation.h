// Running out of memory with the size that was asked for, so that the error
// box can name it: thrown by the program's own growth paths and, in the
// program, by every operator new (src/operator_new.cpp). Any thread.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace vw {

class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(std::size_t bytes) noexcept : bytes_(bytes) {}
    const char* what() const noexcept override { return "vw::OutOfMemory"; }
    std::size_t bytes() const noexcept { return bytes_; }

private:
    std::size_t bytes_;
};

// "分配 %d 字节内存失败!" with `bytes`.
std::string AllocationFailureMessage(std::size_t bytes);

}  // namespace vw
