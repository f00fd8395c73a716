// A WAVE image (the 44-byte header, then the audio) in one block from malloc
// that is never written again once it is a WaveImage. Copies share the block
// and the last one frees it, so the collection, the saving and every sound
// still playing read the same bytes without copying them.
//
// Any thread may read a WaveImage and copy or drop its own; the bytes are
// immutable, so readers need no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace vw {

inline constexpr std::size_t kWaveHeaderSize = 44;

struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
};
using MallocBlock = std::unique_ptr<std::uint8_t, FreeBlock>;

class WaveImage {
public:
    WaveImage() = default;
    // Takes over `block` (from malloc or realloc, at least `size` bytes long),
    // whose first `size` bytes are the finished image.
    WaveImage(MallocBlock block, std::size_t size);
    // A new block holding a copy of `bytes`; OutOfMemory if there is no room.
    static WaveImage CopyOf(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> span() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }

private:
    std::shared_ptr<const std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace vw
