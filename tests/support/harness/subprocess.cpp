/*
 * Starts programs with posix_spawnp, and forks children, each in a process group of its own,
 * reading their output through a close-on-exec pipe. Run and RunInChild hand the pipe's read end
 * to Collect, which reads to end of file, reaps the process, and kills the whole group at the
 * deadline. Process instead keeps the pid and an optional pipe, and polls for the exit in Wait.
 * Report writes to the pipe end that RunInChild stores in reportFd inside the child. Problems are
 * reported through ADD_FAILURE, not thrown.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "wait.h"

extern char** environ;

namespace vw::test {

namespace {

using Clock = std::chrono::steady_clock;

// Set only in a child forked by RunInChild; it stays -1 in the test process, so Report there
// writes nothing.
int reportFd = -1;

// An exit code passes through as is, and a signal becomes 128 + its number (SIGKILL gives 137).
// Anything else gives -1.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Clamped to [0, 2^30], so a passed deadline gives 0 and the result fits poll's int timeout.
int MillisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Copies our environment into a sorted map, then applies the changes. Entries without '=' are
// dropped, and erasing an absent key does nothing. Example: {"A": "1", "B": nullopt} sets A=1 and
// removes B.
std::vector<std::string> EnvironmentWith(const Environment& changes) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : changes) {
        if (value) all[key] = *value;
        else all.erase(key);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : all) out.push_back(key + "=" + value);
    return out;
}

// The pointers point into `strings`, which must outlive the result and must not be resized
// meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts `command` in a process group of its own; -1 if it could not start.
pid_t Spawn(const Command& command, int stdoutFd) {
    if (command.argv.empty()) return -1;
    std::vector<std::string> argv = command.argv;
    std::vector<std::string> env = EnvironmentWith(command.env);
    auto args = Pointers(argv);
    auto envs = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 does not carry close-on-exec to the new descriptor, so the child keeps the pipe's write
    // end only as its standard output.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (command.quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!command.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means the child's own pid, so kill(-pid) later reaches it and whatever it starts
    // that stays in the group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envs.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Reads `fd` to its end (then closes it) and waits for `pid`, both until
// `end`. Past it the process is killed with its group: a child stuck in a
// modal dialog, ignoring signals, or whose own children hold the pipe open
// must not hold up the tests.
Finished Collect(pid_t pid, int fd, Clock::time_point end) {
    Finished finished;
    char buffer[4096];
    bool open = fd >= 0;
    // End of file or a read error stops reading, while EINTR keeps it going. A poll timeout or
    // interruption loops back and rechecks the deadline.
    while (open && MillisecondsLeft(end) > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, MillisecondsLeft(end)) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) finished.output.append(buffer, static_cast<std::size_t>(n));
        open = n > 0 || (n < 0 && errno == EINTR);
    }
    if (fd >= 0) close(fd);
    int status = 0;
    // Reaping is polled only after reading stops, with whatever time is left.
    const bool ended = WaitUntil(end - Clock::now(), [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    // A pipe still open means the deadline passed while something held its write end, possibly
    // after the child itself exited. The group is killed then too. A child already reaped keeps
    // its real exit code, though timedOut is set.
    if (open || !ended) {
        kill(-pid, SIGKILL);
        if (!ended) waitpid(pid, &status, 0);
        finished.timedOut = true;
    }
    finished.exitCode = DecodeStatus(status);
    return finished;
}

std::string KilledAtLimit(const std::string& what, std::chrono::seconds limit) {
    return what + " (or a process it started) was still running after " + std::to_string(limit.count()) +
           " s and was killed";
}

}  // namespace

Finished Run(const Command& command, std::chrono::seconds limit) {
    // The deadline is fixed before spawning, so startup time counts against the limit.
    const auto end = Clock::now() + limit;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << (command.argv.empty() ? "" : command.argv[0]) << ": " << std::strerror(errno);
        return {};
    }
    const pid_t pid = Spawn(command, fds[1]);
    // Our copy of the write end must close at once, or the read end would never see end of file.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        Finished failed;
        // A program that cannot start reports 127, the shell's code for a command not found, and
        // adds no failure.
        failed.exitCode = 127;
        return failed;
    }
    Finished finished = Collect(pid, fds[0], end);
    if (finished.timedOut) {
        ADD_FAILURE() << KilledAtLimit(command.argv[0], limit) << "; its output: " << finished.output;
    }
    return finished;
}

std::string Capture(const std::vector<std::string>& argv, const Environment& env, std::chrono::seconds limit) {
    return Run({argv, env}, limit).output;
}

bool ChildOutcome::Said(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void Report(const std::string& line) {
    // The line and its newline go out in one write. RunInChild splits on newlines, so a line
    // containing '\n' arrives as several.
    const std::string out = line + "\n";
    if (reportFd >= 0) [[maybe_unused]] auto written = write(reportFd, out.data(), out.size());
}

ChildOutcome RunInChild(const std::function<int()>& body, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the child: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "no child: " << std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        setpgid(0, 0);  // a group of its own, so that what it starts ends with it
        close(fds[0]);
        reportFd = fds[1];
        // _exit also leaves the stdio buffers inherited from the parent unflushed, so nothing the
        // parent buffered is written twice.
        _exit(body());
    }
    // Set from the parent as well, so the group exists before Collect may kill it, whichever
    // process runs first.
    setpgid(pid, pid);
    close(fds[1]);
    const Finished finished = Collect(pid, fds[0], end);

    ChildOutcome outcome;
    outcome.exitCode = finished.exitCode;
    outcome.timedOut = finished.timedOut;
    std::size_t start = 0, lineEnd;
    // Only lines ending in a newline are kept; trailing text without one is dropped.
    while ((lineEnd = finished.output.find('\n', start)) != std::string::npos) {
        outcome.lines.push_back(finished.output.substr(start, lineEnd - start));
        start = lineEnd + 1;
    }
    if (outcome.timedOut) {
        ADD_FAILURE() << KilledAtLimit("the child", limit)
                      << "; it had said: " << ::testing::PrintToString(outcome.lines);
    }
    return outcome;
}

Process::Process(const Command& command, std::chrono::seconds limit, Output output)
    : name_(command.argv.empty() ? "" : command.argv[0]), limit_(limit), end_(Clock::now() + limit) {
    // With Output::Ours the pair stays {-1, -1}, so Spawn gets -1 and the program shares our
    // standard output.
    int fds[2] = {-1, -1};
    if (output == Output::Piped && pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << name_ << ": " << std::strerror(errno);
        // On pipe failure pid_ stays -1, so Wait, Running and the destructor leave it alone.
        return;
    }
    pid_ = Spawn(command, fds[1]);
    if (fds[1] >= 0) close(fds[1]);
    output_ = fds[0];
}

Process::~Process() {
    if (output_ >= 0) close(output_);
    // Once an exit code is known the child has been reaped, so its group is not signalled again.
    if (pid_ > 0 && !exit_) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int Process::TakeOutput() { return std::exchange(output_, -1); }

void Process::KillAtLimit() {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_ = DecodeStatus(status);
    ADD_FAILURE() << KilledAtLimit(name_, limit_);
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
    // The wait ends at the earlier of this call's limit and the process's own deadline end_; only
    // reaching end_ kills. Example: with limit 1 s and end_ 5 s away, it returns nullopt after
    // about 1 s.
    const auto end = std::min(end_, Clock::now() + limit);
    while (!exit_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_ = DecodeStatus(status);
            break;
        }
        if (Clock::now() >= end_) {
            KillAtLimit();
            break;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_;
}

// A zero limit makes Wait check once, killing if past end_. The process counts as running while no
// exit code is known and a pid exists.
bool Process::Running() { return pid_ > 0 && !Wait(std::chrono::milliseconds(0)); }

}  // namespace vw::test
