#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <string>

namespace vw {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The permissions a file created with mode 0666 gets: the process's umask,
// read without changing it (umask() would race other threads).
mode_t CreationMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

// A file no one else has opened, to be linked into `folder`: unnamed where
// the file system allows it, so a crash leaves nothing behind; otherwise a
// hidden name beside `path`, returned in `temporary`.
int CreateTemporary(const std::string& folder, const std::string& path, std::string& temporary) {
    // An unnamed file can only be linked through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    }
    temporary = folder + "/." + BaseNameOf(path) + ".XXXXXX";
    const int named = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (named < 0) {
        temporary.clear();
        return -1;
    }
    ::fchmod(named, CreationMode());  // mkostemp makes 0600; a save is as readable as any new file
    return named;
}

// Gives the temporary file its name; linkat refuses an existing name, where
// rename would replace it.
int LinkInto(int fd, const std::string& temporary, const std::string& path) {
    if (!temporary.empty()) return ::linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), 0);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // the file is already whole under its name; this only hastens it
    ::close(fd);
}

}  // namespace

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return ".";
    const std::string path(buffer, static_cast<std::size_t>(n));
    // At the root the folder is "" so that folder + "/" + name has one "/".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

WriteOutcome WriteNewFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (path.empty() || path.back() == '/') return WriteOutcome::Failed;
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) return WriteOutcome::NameTaken;

    const std::string folder = FolderOf(path);
    std::string temporary;
    const int fd = CreateTemporary(folder, path, temporary);
    if (fd < 0) return WriteOutcome::Failed;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // An unnamed file is linked while still open: closing it would free it.
    const int linked = written ? LinkInto(fd, temporary, path) : -1;
    const int linkError = errno;
    const bool closed = ::close(fd) == 0;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (!written) return WriteOutcome::Failed;
    if (linked != 0) return linkError == EEXIST ? WriteOutcome::NameTaken : WriteOutcome::Failed;
    if (!closed) {
        ::unlink(path.c_str());  // the name is ours: the link above made it
        return WriteOutcome::Failed;
    }
    SyncFolder(folder);
    return WriteOutcome::Written;
}

}  // namespace vw
