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

class XServer {
public:
    XServer() {
        if (!Installed("Xvfb")) {
            const char* shared = std::getenv("DISPLAY");
            if (shared && *shared) server.address = shared;
            else server.unavailable = "no X server: Xvfb is not installed and DISPLAY is not set";
            return;
        }
        // A display number of our own choosing: servers left to pick one
        // themselves at the same moment can take each other's.
        for (int attempt = 0; attempt < 8 && server.address.empty(); ++attempt) {
            Start(300 + (getpid() * 7 + attempt * 131) % 5000);
        }
        if (server.address.empty()) server.unavailable = "no X server: Xvfb did not start";
    }
    ~XServer() { Stop(pid_); }

    Server server;

private:
    void Start(int number) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string display = ":" + std::to_string(number);
        const std::string fd = std::to_string(fds[1]);
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // also when the tests are killed
            fcntl(fds[1], F_SETFD, 0);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            // Odd differences from the program window's 475 x 446, so that
            // centring has a remainder to round away.
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1279x1023x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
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

    pid_t pid_ = -1;
};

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

const Server& OwnXServer() {
    static XServer x;
    return x.server;
}

const Server& OwnSoundServer() {
    static SoundServer sound;
    return sound.server;
}

}  // namespace vw::test
