#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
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

// Creates a hidden file beside `path` that no one else has opened.
int CreateTemporary(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FolderOf(path) + "/." + BaseNameOf(path) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1) ^ static_cast<unsigned>(std::time(nullptr))) +
                    ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) return WriteOutcome::Failed;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return WriteOutcome::Failed;
    }

    // link() refuses an existing name, where rename() would replace it.
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked != 0) return linkError == EEXIST ? WriteOutcome::NameTaken : WriteOutcome::Failed;
    SyncFolder(FolderOf(path));
    return WriteOutcome::Written;
}

}  // namespace vw
