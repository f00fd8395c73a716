// Runs a program to its end and reports its wall time and the CPU time (user
// + system) of the process and its threads, its output to /dev/null. For the
// benchmarks that set the stand-in or the program beside the espeak-ng
// command line. Any thread; blocks until the program ends.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace vw::bench {

struct ProcessTime {
    double wall = -1;  // negative when it could not start or failed
    double cpu = 0;
};

inline ProcessTime TimeProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ProcessTime p;
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child) return p;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return p;
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    p.wall = wall;
    p.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return p;
}

}  // namespace vw::bench
