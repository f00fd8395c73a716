#include "file_faults.h"

#include <cerrno>
#include <atomic>

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
}

namespace vw::test {
namespace {

std::atomic<int> fsyncCountdown{0};
std::atomic<int> closeCountdown{0};

// True for the call that brings an armed countdown to zero.
bool Strikes(std::atomic<int>& countdown) {
    int left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

}  // namespace

void FailFsyncCall(int nth) { fsyncCountdown = nth; }
void FailCloseCall(int nth) { closeCountdown = nth; }
void ClearFileFaults() {
    fsyncCountdown = 0;
    closeCountdown = 0;
}

}  // namespace vw::test

extern "C" {

int __wrap_fsync(int fd) {
    if (vw::test::Strikes(vw::test::fsyncCountdown)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_close(int fd) {
    const int result = __real_close(fd);
    if (vw::test::Strikes(vw::test::closeCountdown)) {
        errno = EIO;
        return -1;
    }
    return result;
}

}  // extern "C"
