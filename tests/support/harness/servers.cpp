#include "servers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "folders.h"
#include "subprocess.h"
#include "wait.h"

namespace vw::test {

namespace {

using namespace std::chrono_literals;

bool Installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Waits a while for a process that is not our child to end (or become a
// zombie), so that what it leaves behind can be removed.
void WaitUntilEnded(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    WaitUntil(10s, [&] {
        std::ifstream in(stat);
        std::string line;
        if (!std::getline(in, line)) return true;
        const auto state = line.rfind(") ");
        return state != std::string::npos && line.compare(state + 2, 1, "Z") == 0;
    });
}

// Ends `target`, which is not our child, when this test program ends however
// it ends: a child that waits for its parent's death (or a SIGTERM from us)
// and passes it on. Only async-signal-safe calls after the fork.
pid_t GuardAgainstOrphans(pid_t target) {
    const pid_t parent = getpid();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    const pid_t guard = fork();
    if (guard == 0) {
        sigprocmask(SIG_BLOCK, &set, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == parent) {
            int signal = 0;
            sigwait(&set, &signal);
        }
        kill(target, SIGTERM);
        _exit(0);
    }
    return guard;
}

class SoundServer {
public:
    SoundServer() {
        if (!Installed("pulseaudio") || !Installed("pactl")) {
            server.unavailable = "no private sound server: pulseaudio or pactl is not installed";
            return;
        }
        // The script prints "export PULSE_SERVER=..." and "VW_PULSE_PID=...".
        std::istringstream lines(Capture({VW_START_PULSE, folder_.path.string()}));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("export PULSE_SERVER=", 0) == 0) server.address = line.substr(20);
            if (line.rfind("VW_PULSE_PID=", 0) == 0) daemon_ = std::atoi(line.c_str() + 13);
        }
        if (daemon_ > 0) guard_ = GuardAgainstOrphans(daemon_);
        if (server.address.empty()) server.unavailable = "the private sound server did not start";
    }
    ~SoundServer() {
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            WaitUntilEnded(daemon_);
        }
        Stop(guard_);
    }

    Server server;

private:
    TempFolder folder_;  // its socket, state and log; removed once it has ended
    pid_t daemon_ = -1;
    pid_t guard_ = -1;
};

}  // namespace

PrivateXServer::PrivateXServer(const std::vector<std::string>& options) {
    if (!Installed("Xvfb")) {
        server.unavailable = "no X server: Xvfb is not installed";
        return;
    }
    // A display number of our own choosing: servers left to pick one
    // themselves at the same moment can take each other's.
    static int started = 0;
    for (int attempt = 0; attempt < 8 && server.address.empty(); ++attempt) {
        Start(300 + (getpid() * 7 + (started + attempt) * 131) % 5000, options);
    }
    ++started;
    if (server.address.empty()) server.unavailable = "no X server: Xvfb did not start";
}

PrivateXServer::~PrivateXServer() { Stop(pid_); }

void PrivateXServer::Start(int number, const std::vector<std::string>& options) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string display = ":" + std::to_string(number);
    const std::string fd = std::to_string(fds[1]);
    // Odd differences from the program window's 475 x 446, so that
    // centring has a remainder to round away.
    std::vector<std::string> argv = {"Xvfb", display, "-displayfd", fd, "-screen", "0", "1279x1023x24",
                                     "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // also when the tests are killed
        fcntl(fds[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execvp("Xvfb", args.data());
        _exit(127);
    }
    close(fds[1]);
    // Written once the server listens; nothing if it gave up.
    std::string reported;
    const auto end = std::chrono::steady_clock::now() + 30s;
    char c;
    for (pollfd ready{fds[0], POLLIN, 0}; std::chrono::steady_clock::now() < end;) {
        if (poll(&ready, 1, 100) <= 0) continue;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        reported += c;
    }
    close(fds[0]);
    // With a display named, it reports only once it holds all of that
    // display's sockets.
    if (reported == std::to_string(number)) {
        pid_ = pid;
        server.address = display;
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool PrivateXServer::Running() const {
    siginfo_t info{};
    // WNOWAIT leaves an ended server to the destructor to collect.
    return pid_ > 0 && waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

bool PrivateXServer::HasClient() const {
    if (server.address.empty()) return false;
    // The server's end of each connection is listed under the socket's name
    // in state 03 (connected); its listening sockets are in state 01.
    const std::string name = "/tmp/.X11-unix/X" + server.address.substr(1);
    std::ifstream table("/proc/net/unix");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, path;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
        if (state == "03" && (path == name || path == "@" + name)) return true;
    }
    return false;
}

const Server& OwnXServer() {
    static const Server x = [] {
        if (Installed("Xvfb")) {
            static PrivateXServer own;
            return own.server;
        }
        Server shared;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) shared.address = display;
        else shared.unavailable = "no X server: Xvfb is not installed and DISPLAY is not set";
        return shared;
    }();
    return x;
}

const Server& OwnSoundServer() {
    static SoundServer sound;
    return sound.server;
}

}  // namespace vw::test
