// Helpers for tests that run the program as a process of its own: a forked
// child that runs it in-process and reports lines back through a pipe,
// spawned programs with their exit codes, temporary folders, and an X server
// for the tests that drive the real executable. Test thread only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vw::test {

// What a child said and how it ended: its exit code, or 128 + the signal.
struct ChildOutcome {
    int exitCode = -1;
    bool timedOut = false;  // killed at its limit
    std::vector<std::string> lines;
    bool Said(const std::string& line) const;
};

// Writes one line to the parent; callable from the child only.
void Report(const std::string& line);

// Forks; the child runs `body` and exits with its result without running the
// parent's exit handlers. A child, or any process it started, still running
// after `limit` is killed with all of them, and the test fails saying so.
ChildOutcome RunInChild(const std::function<int()>& body,
                        std::chrono::seconds limit = std::chrono::seconds(60));

// A folder that is removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    // Copies a file in, keeping its mode; returns the copy's path.
    std::string CopyIn(const std::string& file) const;

private:
    std::string path_;
};

// The build's bin folder (VW_BUILD_BIN).
std::string BuildBin();

// A started program.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    ~Process();  // kills it if still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // The exit code once it has ended within `limit`; nullopt if it has not.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    std::optional<int> exit_;
};

// Runs a program to its end and returns its standard output.
std::string Capture(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env);

// The display the X tests use: an Xvfb of their own, else DISPLAY, else "".
std::string XDisplay();

}  // namespace vw::test
