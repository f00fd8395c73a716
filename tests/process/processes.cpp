/*
 * Runs tests in child processes and spawned programs under time limits, and can start a private
 * Xvfb server for the X tests. RunInChild forks and reads the child's Report lines from a pipe
 * until the pipe is closed or time runs out, then kills the child's whole process group if it has
 * not ended. Process, Capture and the X server start programs through posix_spawnp or fork plus
 * exec. Process reaps its child once and caches the exit code. XDisplay starts at most one server
 * per test program, on the first call, and stops it at exit.
 */
#include "processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

// Declared here because unistd.h need not declare it.
extern char** environ;

namespace vw::test {

namespace {

// This is -1 in the parent, so Report writes nothing there. In a forked child it holds the write
// end of that child's pipe.
int reportFd = -1;

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a child killed by SIGKILL (9) gives 137. A status that is neither an exit nor a
    // signal gives -1.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts from the current environment and applies `changes` over it. Entries without '=' are
// dropped, and the result is sorted by key.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : changes) all[key] = value;
    std::vector<std::string> out;
    for (const auto& [key, value] : all) out.push_back(key + "=" + value);
    return out;
}

// The pointers point into `strings`, so `strings` must outlive them and must not be resized. The
// array ends with the null that exec-style calls need.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

int Spawn(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
          int stdoutFd) {
    // Spawn takes argv by value, so the strings behind `args` live until posix_spawnp returns.
    std::vector<std::string> envStrings = Environment(env);
    auto args = Pointers(argv);
    auto envs = Pointers(envStrings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdoutFd at -1 the program shares this process's standard output.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawnp searches PATH for a name without a slash. Failure gives -1 rather than an error
    // code.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envs.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

}  // namespace

bool ChildOutcome::Said(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void Report(const std::string& line) {
    const std::string out = line + "\n";
    // write's result is ignored; a failed report only loses the line.
    if (reportFd >= 0) [[maybe_unused]] auto written = write(reportFd, out.data(), out.size());
}

ChildOutcome RunInChild(const std::function<int()>& body, std::chrono::seconds limit) {
    int fds[2];
    // O_CLOEXEC keeps programs exec'd by the child from inheriting the pipe. A plain forked
    // grandchild still inherits it.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the child: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is set here and again in the parent below, so it exists whichever side runs
        // first.
        setpgid(0, 0);  // a group of its own, so that what it starts ends with it
        close(fds[0]);
        reportFd = fds[1];
        _exit(body());
    }
    setpgid(pid, pid);
    // The parent must drop its own write end, or the pipe would never report EOF.
    close(fds[1]);

    // The limit is kept here, not by the child: a child stuck in a modal
    // dialog, ignoring signals, or whose own children hold the pipe open must
    // not hold up the tests.
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
    };
    ChildOutcome outcome;
    std::string text;
    char buffer[4096];
    bool open = true;
    // Reading stops at EOF, which means every holder of the write end has closed it or exited, or
    // when the deadline passes.
    while (open && left() > 0) {
        pollfd ready{fds[0], POLLIN, 0};
        // A timeout or an interrupted poll just loops, and the loop condition then checks the
        // deadline.
        if (poll(&ready, 1, left()) <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        // Only EINTR keeps a failed read going. Any other error counts as closed.
        open = n > 0 || (n < 0 && errno == EINTR);
    }
    close(fds[0]);
    int status = 0;
    bool ended = false;
    // Exiting alone is not enough: a grandchild holding the pipe leaves `open` true, and that also
    // counts as outliving the limit.
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && left() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (open || !ended) {
        // The negative pid kills the whole group, including grandchildren.
        kill(-pid, SIGKILL);
        // Reaped with a blocking wait only if WNOHANG never saw it end.
        if (!ended) waitpid(pid, &status, 0);
        outcome.timedOut = true;
    }
    outcome.exitCode = DecodeStatus(status);
    std::size_t start = 0, lineEnd;
    // Only text ended by a newline becomes a line. A trailing partial line is dropped.
    while ((lineEnd = text.find('\n', start)) != std::string::npos) {
        outcome.lines.push_back(text.substr(start, lineEnd - start));
        start = lineEnd + 1;
    }
    if (outcome.timedOut) {
        ADD_FAILURE() << "the child (or a process it started) was still running after " << limit.count()
                      << " s and was killed; it had said: " << ::testing::PrintToString(outcome.lines);
    }
    return outcome;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vw-process-XXXXXX").string();
    // mkdtemp replaces the X's in place. On failure path_ stays empty and the destructor removes
    // nothing.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Errors are ignored, since a destructor must not throw.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::CopyIn(const std::string& file) const {
    // Only the file name is kept, so copying two files with the same name overwrites the first.
    const auto target = std::filesystem::path(path_) / std::filesystem::path(file).filename();
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    return target.string();
}

std::string BuildBin() {
    const char* bin = std::getenv("VW_BUILD_BIN");
    // Empty when VW_BUILD_BIN is not set.
    return bin ? bin : "";
}

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
    : pid_(Spawn(argv, env, -1)) {}

Process::~Process() {
    if (pid_ > 0 && !exit_) {
        // Only this pid is killed, not its process group.
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Once exit_ is set, later calls return at once without waiting again, so the child is reaped
    // only once.
    while (!exit_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_ = DecodeStatus(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_;
}

// A zero limit makes Wait check once without sleeping.
bool Process::Running() { return pid_ > 0 && !Wait(std::chrono::milliseconds(0)); }

std::string Capture(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    // Standard output goes into the pipe, while the read end is closed in the program by
    // O_CLOEXEC.
    const int pid = Spawn(argv, env, fds[1]);
    // Closing the parent's copy lets read see EOF. If Spawn failed, the first read returns 0 at
    // once.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (pid > 0) {
        int status;
        // The exit status is reaped and discarded; only the output is returned.
        waitpid(pid, &status, 0);
    }
    return out;
}

namespace {

// A screen size no other server here is likely to have, to tell ours apart.
constexpr const char* kScreen = "1288x1032x24";
// The line xdotool getdisplaygeometry prints for kScreen, newline included.
constexpr const char* kGeometry = "1288 1032\n";

// This is -1 when no server of ours is running.
pid_t xServer = -1;

void StopXServer() {
    if (xServer > 0) {
        kill(xServer, SIGTERM);
        waitpid(xServer, nullptr, 0);
        xServer = -1;
    }
}

// Starts Xvfb on display `number`; "" if it did not come up as ours.
std::string StartXServer(int number) {
    int fds[2];
    // Plain pipe, not pipe2: the write end must survive execl so that Xvfb can write to it.
    if (pipe(fds) != 0) return {};
    const std::string display = ":" + std::to_string(number);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // also when the tests are killed
        const std::string fd = std::to_string(fds[1]);
        // -displayfd makes Xvfb write its display number and a newline to that descriptor once it
        // is ready to accept clients.
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
              kScreen, "-nolisten", "tcp", static_cast<char*>(nullptr));
        // Reached only if execl failed. The write end then closes, so the parent reads EOF.
        _exit(127);
    }
    close(fds[1]);
    std::string reported;  // written once the server listens; nothing if it gave up
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') reported += c;
    close(fds[0]);
    // Recorded before the checks so that StopXServer can end a server that turns out not to be
    // ours.
    xServer = pid;
    // Both the reported number and the screen geometry must match before the server counts as ours
    // and not as one already on that display.
    if (reported != std::to_string(number) ||
        Capture({"xdotool", "getdisplaygeometry"}, {{"DISPLAY", display}}) != kGeometry) {
        StopXServer();
        return {};
    }
    return display;
}

}  // namespace

std::string XDisplay() {
    // The lambda runs once per program, on the first call. Later calls return the same display.
    static const std::string display = [] {
        // An X server of our own, alive until the test program ends, so that
        // no other program's windows take the focus or cover ours.
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            const char* d = std::getenv("DISPLAY");
            return std::string(d ? d : "");
        }
        // A display number of our own choosing: servers left to pick one
        // themselves at the same moment can take each other's.
        for (int attempt = 0; attempt < 8; ++attempt) {
            // The number lies between 300 and 5299. For example, pid 1000 gives 300 + 7000 % 5000
            // = 2300 on attempt 0, and 300 + 7131 % 5000 = 2431 on attempt 1.
            const int number = 300 + (getpid() * 7 + attempt * 131) % 5000;
            if (std::string started = StartXServer(number); !started.empty()) {
                // Registered only after a successful start, so StopXServer runs at exit when there
                // is a server to stop.
                std::atexit(StopXServer);
                return started;
            }
        }
        // After 8 failed attempts the X tests get an empty display.
        return std::string();
    }();
    return display;
}

}  // namespace vw::test
