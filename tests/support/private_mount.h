// Mounts for tests that need a file system to misbehave: a tmpfs of a given
// size over a folder, made in a private mount namespace so that it vanishes
// with the test process. Needs the right to unshare mount namespaces (root
// in most containers); CanMount() tells. Main test thread only.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace vw::test {

// Moves the process into a mount namespace of its own, once; whether it could.
inline bool CanMount() {
    static const bool can = [] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return can;
}

// A tmpfs over `folder` with mount options such as "size=64k", undone at the end.
struct Mount {
    std::string at;
    bool ok = false;
    Mount(const std::filesystem::path& folder, const std::string& options) : at(folder.string()) {
        ok = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Mount() {
        if (ok) ::umount2(at.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // Changes the options of the mounted tmpfs (a new size, or read-only).
    bool Remount(unsigned long flags, const std::string& options = {}) const {
        return ::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | flags,
                       options.empty() ? nullptr : options.c_str()) == 0;
    }
};

}  // namespace vw::test
