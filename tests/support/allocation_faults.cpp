/*
 * Wraps malloc and realloc through the linker's --wrap. Each request is checked against an atomic
 * threshold. The first request at or above it gets null, its size is recorded and the threshold is
 * disarmed. Every other request goes to the real function.
 */
#include "allocation_faults.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_realloc(void* block, std::size_t size);
}

namespace vw::test {
namespace {

// Zero means disarmed, so a RefuseLargeRequest of 0 bytes never refuses anything.
constexpr std::size_t kOff = 0;
std::atomic<std::size_t> threshold{kOff};
std::atomic<std::size_t> refused{0};

// True for the one request that an armed threshold refuses; it disarms it.
bool Refuses(std::size_t size) {
    std::size_t armed = threshold.load(std::memory_order_relaxed);
    if (armed == kOff || size < armed) return false;
    // If several threads reach the threshold at once, the exchange lets only one of them refuse;
    // the others allocate normally.
    if (!threshold.compare_exchange_strong(armed, kOff)) return false;
    refused = size;
    return true;
}

}  // namespace

RefuseLargeRequest::RefuseLargeRequest(std::size_t bytes) {
    refused = 0;
    threshold = bytes;
}

RefuseLargeRequest::~RefuseLargeRequest() { threshold = kOff; }

std::size_t RefuseLargeRequest::Refused() const { return refused; }

}  // namespace vw::test

extern "C" {

void* __wrap_malloc(std::size_t size) {
    return vw::test::Refuses(size) ? nullptr : __real_malloc(size);
}

void* __wrap_realloc(void* block, std::size_t size) {
    return vw::test::Refuses(size) ? nullptr : __real_realloc(block, size);
}

}
