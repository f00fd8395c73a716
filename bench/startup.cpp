// Start-up time and idle memory of the program on the offscreen platform.
//
// Each run starts this benchmark afresh as a child process (so dynamic
// loading counts) that runs the program in-process and notes, on the system's
// monotonic clock, when the main window was shown and when the message loop
// first ran after the login; after a second of idling it reads its resident
// memory and closes the window. The real executable is also started and its
// resident memory read from /proc after the same idle time.
//
//   build/bin/bench_startup [runs]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/app.h"
#include "platform/files.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_program.h"
#include "subprocess.h"
#include "summary.h"

namespace {

std::int64_t MonotonicNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// "VmRSS" or "VmHWM" of a process, in KiB.
long MemoryKiB(const std::string& pid, const char* field) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field) + 1, nullptr, 10);
    }
    return -1;
}

int Child() {
    std::printf("main %lld\n", static_cast<long long>(MonotonicNanoseconds()));
    static char name[] = "voice-workshop";
    static char* argv[] = {name, nullptr};
    vw::QtProgramOptions options;
    options.shown = [done = false](vw::QtPlatform& platform) mutable {
        if (done) return;
        done = true;
        std::printf("shown %lld\n", static_cast<long long>(MonotonicNanoseconds()));
        QTimer::singleShot(0, platform.MainWindow(), [&platform] {
            std::printf("ready %lld\n", static_cast<long long>(MonotonicNanoseconds()));
            QTimer::singleShot(1000, platform.MainWindow(), [&platform] {
                std::printf("rss %ld\nhwm %ld\n", MemoryKiB("self", "VmRSS:"), MemoryKiB("self", "VmHWM:"));
                std::fflush(stdout);
                platform.MainWindow()->close();
            });
        });
    };
    return vw::RunQtProgram(1, argv, vw::ProgramStart, options);
}

struct Run {
    double mainMs = 0, shownMs = 0, readyMs = 0;
    long rssKiB = 0, hwmKiB = 0;
};

Run MeasureOnce(const std::string& self) {
    const vw::test::Command child{{self, "--child"}};
    const std::int64_t start = MonotonicNanoseconds();
    const std::string out = vw::test::Run(child).output;
    Run run;
    long long entered = 0, shown = 0, ready = 0;
    std::sscanf(out.c_str(), "main %lld\nshown %lld\nready %lld\nrss %ld\nhwm %ld", &entered, &shown,
                &ready, &run.rssKiB, &run.hwmKiB);
    run.mainMs = static_cast<double>(entered - start) / 1e6;
    run.shownMs = static_cast<double>(shown - start) / 1e6;
    run.readyMs = static_cast<double>(ready - start) / 1e6;
    return run;
}

// Prints min, median and max; returns the median.
template <typename T>
double Print(const char* what, std::vector<T> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-38s min %8.1f  median %8.1f  max %8.1f %s\n", what, double(values.front()),
                double(values[values.size() / 2]), double(values.back()), unit);
    return double(values[values.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string self = "/proc/self/exe";
    char path[4096] = {};
    if (readlink(self.c_str(), path, sizeof path - 1) < 0) return 1;

    std::vector<double> entered, shown, ready;
    std::vector<long> rss, hwm;
    MeasureOnce(path);  // warms the page cache
    for (int i = 0; i < runs; ++i) {
        const Run run = MeasureOnce(path);
        entered.push_back(run.mainMs);
        shown.push_back(run.shownMs);
        ready.push_back(run.readyMs);
        rss.push_back(run.rssKiB);
        hwm.push_back(run.hwmKiB);
    }
    std::printf("%d runs, offscreen, speech library stand-in beside the program\n", runs);
    Print("process start -> main (loading libraries)", entered, "ms");
    const double shownMs = Print("process start -> window shown", shown, "ms");
    const double readyMs = Print("process start -> loop running (login)", ready, "ms");
    const double idleKiB = Print("resident memory after 1 s idle", rss, "KiB");
    const double peakKiB = Print("peak resident memory", hwm, "KiB");
    vw::bench::Summary("start-up: process start -> window shown (median)", shownMs, "ms");
    vw::bench::Summary("start-up: process start -> loop running (median)", readyMs, "ms");
    vw::bench::Summary("start-up: resident memory after 1 s idle (median)", idleKiB / 1024, "MiB");
    vw::bench::Summary("start-up: peak resident memory (median)", peakKiB / 1024, "MiB");

    const std::string executable = vw::ExecutableFolder() + "/voice-workshop";
    if (access(executable.c_str(), X_OK) == 0) {
        std::vector<long> outside;
        for (int i = 0; i < std::min(runs, 5); ++i) {
            vw::test::Process program({{executable}});
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            outside.push_back(MemoryKiB(std::to_string(program.pid()), "VmRSS:"));
        }
        const double outsideKiB = Print("voice-workshop resident after 1.5 s", outside, "KiB");
        vw::bench::Summary("start-up: voice-workshop executable resident after 1.5 s", outsideKiB / 1024, "MiB");
    }
    return 0;
}
