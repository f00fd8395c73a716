// Other programs and forked children for the tests and benchmarks, each with
// a time limit: one still running at its limit (or anything it started, as
// each runs in a process group of its own) is killed with its whole group,
// and the running test fails saying so. Run, Capture and RunInChild wait for
// the end; a Process runs beside the test. Test thread only (Report: the
// forked child only).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vw::test {

// Changes to the environment a program gets: a value replaces or adds the
// variable, nullopt removes it.
using Environment = std::map<std::string, std::optional<std::string>>;

struct Command {
    std::vector<std::string> argv{};  // argv[0] is looked up in PATH
    Environment env{};
    std::string folder{};  // the working folder; "" keeps ours
    bool quiet = false;  // standard error to /dev/null
};

// How a program or child ended: its exit code, or 128 + the signal.
struct Finished {
    int exitCode = -1;
    bool timedOut = false;  // killed at its limit
    std::string output;     // its standard output (RunInChild: what it reported)
};

// Runs a program to its end and keeps its standard output.
Finished Run(const Command& command, std::chrono::seconds limit = std::chrono::seconds(60));
// Run's standard output.
std::string Capture(const std::vector<std::string>& argv, const Environment& env = {},
                    std::chrono::seconds limit = std::chrono::seconds(60));

// What a forked child said, line by line, and how it ended.
struct ChildOutcome {
    int exitCode = -1;
    bool timedOut = false;
    std::vector<std::string> lines;
    bool Said(const std::string& line) const;
};

// Writes one line to the parent; callable from the child only.
void Report(const std::string& line);

// Forks; the child runs `body` and exits with its result without running the
// parent's exit handlers.
ChildOutcome RunInChild(const std::function<int()>& body,
                        std::chrono::seconds limit = std::chrono::seconds(60));

// A started program beside the test. A wait for it (Wait, Running) that
// finds it past its limit kills it with its group and fails the test; when
// destroyed it is killed with its group, no questions asked.
class Process {
public:
    enum class Output { Ours, Piped };
    explicit Process(const Command& command, std::chrono::seconds limit = std::chrono::seconds(300),
                     Output output = Output::Ours);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code once it has ended within `limit` (and its own limit);
    // nullopt if it has not.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    bool Running();
    int pid() const { return pid_; }
    // With Output::Piped, the reading end of its standard output, handed over
    // once (the caller closes it); -1 otherwise.
    int TakeOutput();

private:
    void KillAtLimit();

    std::string name_;
    std::chrono::seconds limit_;
    std::chrono::steady_clock::time_point end_;
    int pid_ = -1;
    int output_ = -1;
    std::optional<int> exit_;
};

}  // namespace vw::test
