// Memory refused on purpose, beneath the program's allocations. unit_tests is
// linked with --wrap=malloc and --wrap=realloc, so every malloc and realloc
// made by code linked into it (operator new included) passes through
// allocation_faults.cpp. While a RefuseLargeRequest is alive, the first
// request of at least its threshold fails and its size is kept; later ones
// succeed, so the error box can still be built. Any thread.
#pragma once

#include <cstddef>

namespace vw::test {

class RefuseLargeRequest {
public:
    explicit RefuseLargeRequest(std::size_t threshold);
    ~RefuseLargeRequest();
    RefuseLargeRequest(const RefuseLargeRequest&) = delete;
    RefuseLargeRequest& operator=(const RefuseLargeRequest&) = delete;

    // The size of the request refused; 0 while none has been.
    std::size_t Refused() const;
};

}  // namespace vw::test
