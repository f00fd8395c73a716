// The program's global allocation functions. They allocate as the standard
// library's do, from malloc, but a request that cannot be met throws
// vw::OutOfMemory with its size, so the error box names the bytes asked for
// whichever container asked. Every delete frees with free, so the pairs stay
// matched for the sanitizers too. Any thread.
#include <cstdlib>
#include <new>

#include "base/allocation.h"

namespace {

// Follows the standard new loop: try, then call the installed new_handler and retry, throwing only
// when no handler is set.
void* Allocate(std::size_t size, std::size_t alignment) {
    // A zero-byte request must still yield a distinct non-null pointer.
    if (size == 0) size = 1;
    for (;;) {
        void* block = nullptr;
        // malloc's blocks already meet the default alignment; stricter power-of-two alignments,
        // multiples of the pointer size above that default, go to posix_memalign.
        if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            block = std::malloc(size);
        } else if (::posix_memalign(&block, alignment, size) != 0) {
            // posix_memalign reports failure by its return value and leaves the pointer
            // unspecified.
            block = nullptr;
        }
        if (block != nullptr) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw vw::OutOfMemory(size);
        handler();
    }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The alignment plain new must meet, which sends the unaligned forms to malloc.
constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

// Array forms allocate exactly as the single-object ones do.
void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(a));
}

// free accepts blocks from both malloc and posix_memalign, so every form ends in it whatever size
// or alignment it is passed; a null pointer does nothing.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
