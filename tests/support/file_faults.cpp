#include "file_faults.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
int __real_link(const char* from, const char* to);
}

namespace vw::test {
namespace {

std::atomic<int> fsyncCountdown{0};
std::atomic<int> closeCountdown{0};
std::mutex linkHookLock;
std::function<void(const std::string&)> linkHook;

// True for the call that brings an armed countdown to zero.
bool Strikes(std::atomic<int>& countdown) {
    int left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

// The armed hook, disarmed so that it runs once.
std::function<void(const std::string&)> TakeLinkHook() {
    std::lock_guard lock(linkHookLock);
    return std::exchange(linkHook, {});
}

}  // namespace

void FailFsyncCall(int nth) { fsyncCountdown = nth; }
void FailCloseCall(int nth) { closeCountdown = nth; }
void BeforeNextLink(std::function<void(const std::string& target)> action) {
    std::lock_guard lock(linkHookLock);
    linkHook = std::move(action);
}

void ClearFileFaults() {
    fsyncCountdown = 0;
    closeCountdown = 0;
    BeforeNextLink({});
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

int __wrap_link(const char* from, const char* to) {
    if (auto hook = vw::test::TakeLinkHook()) hook(to);
    return __real_link(from, to);
}

}  // extern "C"
