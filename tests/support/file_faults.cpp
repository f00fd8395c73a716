/*
 * Replaces fsync, close, linkat, open and access for code linked with the matching --wrap options.
 * Each __wrap_ function checks the fault state that the vw::test setters arm, then either fails
 * with an errno or forwards to its __real_ counterpart. The countdowns, the refusal error and the
 * /proc flag are atomics. The link hook sits behind a mutex and is taken out under it, so setters
 * and wrapped calls may run on different threads. ClearFileFaults puts all five faults back to
 * their disarmed state.
 */
#include "file_faults.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string_view>
#include <utility>

extern "C" {
int __real_fsync(int fd);
int __real_close(int fd);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_open(const char* path, int flags, ...);
int __real_access(const char* path, int mode);
}

namespace vw::test {
namespace {

std::atomic<int> fsyncCountdown{0};
std::atomic<int> closeCountdown{0};
std::mutex linkHookLock;
std::function<void(const std::string&)> linkHook;
std::atomic<int> unnamedRefusal{0};
std::atomic<bool> procHidden{false};

// True for the call that brings an armed countdown to zero.
bool Strikes(std::atomic<int>& countdown) {
    // Only a positive countdown is decremented, and a failed compare_exchange reloads `left` and
    // retries. With nth = 3, the calls see 3, 2 and 1, and the third returns true. That leaves 0,
    // so later calls pass through.
    int left = countdown.load();
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

// The armed hook, disarmed so that it runs once.
std::function<void(const std::string&)> TakeLinkHook() {
    std::lock_guard lock(linkHookLock);
    // Exchanging under the lock leaves the stored hook empty, so two racing linkat calls cannot
    // both run it. The hook itself runs after the lock is released.
    return std::exchange(linkHook, {});
}

bool Hidden(const char* path) {
    // A null path is never hidden. Only paths spelled with the literal "/proc/" prefix match, so
    // "/proc" itself or a relative path into it does not.
    return procHidden && path && std::string_view(path).starts_with("/proc/");
}

}  // namespace

// Zero or a negative nth disarms, since Strikes ignores counts that are not positive.
void FailFsyncCall(int nth) { fsyncCountdown = nth; }
void FailCloseCall(int nth) { closeCountdown = nth; }
void BeforeNextLink(std::function<void(const std::string& target)> action) {
    std::lock_guard lock(linkHookLock);
    linkHook = std::move(action);
}

void RefuseUnnamedFiles(int error) { unnamedRefusal = error; }
void HideProc(bool hide) { procHidden = hide; }

void ClearFileFaults() {
    fsyncCountdown = 0;
    closeCountdown = 0;
    BeforeNextLink({});
    RefuseUnnamedFiles(0);
    HideProc(false);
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
    // The real close runs whatever the countdown says; the struck call only replaces its result
    // with EIO.
    const int result = __real_close(fd);
    if (vw::test::Strikes(vw::test::closeCountdown)) {
        errno = EIO;
        return -1;
    }
    return result;
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    // The hook gets the destination path and runs before the /proc check, so it fires even for a
    // link that then fails as hidden.
    if (auto hook = vw::test::TakeLinkHook()) hook(to);
    if (vw::test::Hidden(from) || vw::test::Hidden(to)) {
        errno = ENOENT;
        return -1;
    }
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE includes the O_DIRECTORY bit, so it is tested by full mask equality. A mode is
    // read only when open would use one, and 0 is passed on otherwise.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    // Hiding is checked first, so a hidden /proc path gets ENOENT even while O_TMPFILE refusal is
    // armed.
    if (vw::test::Hidden(path)) {
        errno = ENOENT;
        return -1;
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && vw::test::unnamedRefusal != 0) {
        errno = vw::test::unnamedRefusal;
        return -1;
    }
    return __real_open(path, flags, mode);
}

int __wrap_access(const char* path, int mode) {
    if (vw::test::Hidden(path)) {
        errno = ENOENT;
        return -1;
    }
    return __real_access(path, mode);
}

}  // extern "C"
