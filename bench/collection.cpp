// Collecting 15, 30 and 60 minutes of 16 kHz 16-bit audio, delivered in
// 4 KiB pieces by a fake speech library, through the real CollectAudio (the
// WAVE image and the hand-over to the player included, no save). Each size
// runs in a process of its own so that its peak memory is its own.
//
//   bench_collection            the Qt platform on the offscreen platform
//   bench_collection --minimal  a bare platform: the core code's cost alone
//
// Goals: 60 min within 2.2x the time of 30 min; at most 20 us per piece over
// one memcpy of the same bytes; peak memory at most 3x the audio + 100 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>

#include <QApplication>

#include "app/app.h"
#include "app/main_window_description.h"
#include "platform/qt/qt_platform.h"
#include "summary.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kPieceBytes = 4096;
constexpr std::uint64_t kBytesPerMinute = 16000 * 2 * 60;

// Hands out the same 4 KiB piece until the audio is used up.
struct PieceSource {
    std::uint64_t remaining = 0;
    std::array<std::uint8_t, kPieceBytes> piece{};
    PieceSource() {
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 31);
    }
    const void* Next(std::uint32_t* length, std::int32_t* status, std::int32_t* errorCode) {
        *errorCode = 0;
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPieceBytes, remaining));
        remaining -= n;
        *length = n;
        *status = remaining == 0 ? 2 : 1;
        return n ? piece.data() : nullptr;
    }
};

// A speech library that hands out `source`'s pieces.
class FakeLibrary : public vw::SpeechClient {
public:
    explicit FakeLibrary(PieceSource& source) : source_(source) {}
    std::int32_t MSPLogin(const char*, const char*, const char*) override { return 0; }
    const char* QTTSSessionBegin(const char*, std::int32_t*) override { return "bench"; }
    std::int32_t QTTSTextPut(const char*, const char*, std::uint32_t, const char*) override { return 0; }
    const void* QTTSAudioGet(const char*, std::uint32_t* length, std::int32_t* status,
                             std::int32_t* errorCode) override {
        return source_.Next(length, status, errorCode);
    }
    std::int32_t QTTSSessionEnd(const char*, const char*) override { return 0; }

private:
    PieceSource& source_;
};

// Only what CollectAudio touches does anything; the player keeps a reference
// to the image, as the real one does.
class MinimalPlatform : public vw::Platform {
public:
    vw::WaveImage played;
    std::string status;

    void LoadMainWindow(const vw::WindowDescription&, std::function<void(vw::Routine)>) override {}
    void ShowMainWindow() override {}
    void RunMessageLoop() override {}
    void ProcessPendingEvents() override {}
    bool MainWindowClosed() override { return false; }
    void ComboClear(vw::ControlNumber) override {}
    int ComboSelection(vw::ControlNumber) override { return 1; }
    std::string ComboItemText(vw::ControlNumber, int) override { return {}; }
    int ComboAdd(vw::ControlNumber, std::string_view) override { return 0; }
    int ComboInsert(vw::ControlNumber, int, std::string_view) override { return 0; }
    int ComboSelectByText(vw::ControlNumber, std::string_view) override { return 0; }
    void SetStatusText(std::string_view text) override { status.assign(text); }
    std::string EditText(vw::ControlNumber) override { return {}; }
    bool IsChecked(vw::ControlNumber) override { return false; }
    bool PlayWaveImage(const vw::WaveImage& image) override {
        played = image;
        return true;
    }
    std::string ProgramFolder() override { return "/nonexistent"; }
    vw::WriteOutcome WriteNewFile(const std::string&, std::span<const std::uint8_t>) override {
        return vw::WriteOutcome::Failed;
    }
    vw::LocalTime CurrentLocalTime() override { return {}; }
    Clock::time_point MonotonicNow() override { return Clock::now(); }
    [[noreturn]] void RunTimeError(int code, std::string_view message) override {
        std::fprintf(stderr, "run-time error %d: %.*s\n", code, static_cast<int>(message.size()),
                     message.data());
        std::_Exit(3);
    }
};

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double PeakMegabytes() { return static_cast<double>(Usage().ru_maxrss) / 1024.0; }  // KiB on Linux

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Result {
    double ms = 0, peakMb = 0;
    long pageFaults = 0;
    bool complete = false;
};

// Memory that malloc hands out again instead of returning it to the system,
// so that a second pass writes only to pages it has touched before.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Every figure is the best of this many: warm passes after an unmeasured
// one in a process, cold passes each in a process of its own.
constexpr int kWarmPasses = 3;

// Times `pass`; when `warm`, runs it once unmeasured and keeps the best.
template <typename Pass>
Result Time(bool warm, Pass pass) {
    if (warm) pass();
    Result best;
    for (int i = 0; i < (warm ? kWarmPasses : 1); ++i) {
        const long faults = Usage().ru_minflt;
        const auto start = Clock::now();
        pass();
        const double ms = Milliseconds(Clock::now() - start);
        if (i == 0 || ms < best.ms) {
            best.ms = ms;
            best.pageFaults = Usage().ru_minflt - faults;
        }
    }
    best.peakMb = PeakMegabytes();
    best.complete = true;
    return best;
}

// One memcpy of the whole audio.
Result Memcpy(std::uint64_t bytes, bool warm) {
    std::vector<std::uint8_t> source(bytes, 0x5A);
    std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[bytes]);
    Result r = Time(warm, [&] { std::memcpy(target.get(), source.data(), bytes); });
    volatile std::uint8_t sink = target[bytes - 1];
    (void)sink;
    return r;
}

template <typename Platform>
Result Measure(Platform&, PieceSource& source, vw::App& app, std::uint64_t bytes, bool warm) {
    app.sessionIdentifier = "bench";
    bool complete = true;
    Result r = Time(warm, [&] {
        source.remaining = bytes;
        vw::CollectAudio(app);
        complete = complete && source.remaining == 0;
    });
    r.complete = complete;
    return r;
}

Result Collect(std::uint64_t bytes, bool minimal, bool warm, int argc, char** argv) {
    if (warm) KeepFreedMemory();
    PieceSource source;
    if (minimal) {
        MinimalPlatform platform;
        FakeLibrary library(source);
        vw::App app(platform, library);
        Result r = Measure(platform, source, app, bytes, warm);
        r.complete = r.complete && platform.played.size() == 44 + bytes && platform.status == "语音已合成";
        return r;
    }
    QApplication qt(argc, argv);
    vw::QtPlatform platform("/nonexistent");
    FakeLibrary library(source);
    vw::App app(platform, library);
    platform.LoadMainWindow(vw::MainWindowDescription(),
                            [&app](vw::Routine routine) { vw::Dispatch(app, routine); });
    Result r = Measure(platform, source, app, bytes, warm);
    platform.StopAllSounds();
    return r;
}

// Runs `work` in a child process and hands back what it wrote.
template <typename Work>
Result InChild(Work work) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Result r = work();
        if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) std::_Exit(2);
        std::_Exit(0);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = Result{};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// The fastest of a few runs, each in a fresh process: the machine's other
// work only ever adds time.
template <typename Work>
Result BestOf(Work work) {
    Result best = InChild(work);
    for (int i = 1; i < kWarmPasses; ++i) {
        const Result r = InChild(work);
        if (r.ms < best.ms) best = r;
        best.complete = best.complete && r.complete;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const bool minimal = argc > 1 && std::strcmp(argv[1], "--minimal") == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::printf("platform: %s; pieces of %u bytes; 16 kHz, 16-bit mono\n",
                minimal ? "minimal" : "Qt (offscreen)", kPieceBytes);
    std::printf("cold: fresh memory, as in a real run; warm: the same pass again over memory\n"
                "already touched, which leaves out the cost of first-touch page faults\n");
    std::printf("%4s %6s %8s %7s %10s %9s %10s %11s %6s %8s %8s %8s %9s\n", "min", "memory", "audio MB",
                "pieces", "total ms", "us/piece", "memcpy ms", "over us/pc", "ratio", "faults",
                "memcpy f", "peak MB", "limit MB");
    bool complete = true, memoryMet = true;
    double cold[3] = {}, warm[3] = {}, worstWarmOverheadUs = 0, worstColdOverheadUs = 0;
    double peakMb[3] = {}, limitsMb[3] = {};
    const int minutes[3] = {15, 30, 60};
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t bytes = kBytesPerMinute * static_cast<std::uint64_t>(minutes[i]);
        const std::uint64_t pieces = (bytes + kPieceBytes - 1) / kPieceBytes;
        const double audioMb = static_cast<double>(bytes) / (1024.0 * 1024.0);
        const double limitMb = 3 * audioMb + 100;
        for (bool isWarm : {false, true}) {
            const Result r = BestOf([&] { return Collect(bytes, minimal, isWarm, argc, argv); });
            const Result m = BestOf([&] { return Memcpy(bytes, isWarm); });
            const double overheadUs = (r.ms - m.ms) * 1000.0 / static_cast<double>(pieces);
            (isWarm ? warm : cold)[i] = r.ms;
            double& worst = isWarm ? worstWarmOverheadUs : worstColdOverheadUs;
            worst = std::max(worst, overheadUs);
            std::printf("%4d %6s %8.1f %7llu %10.1f %9.2f %10.1f %11.2f %6.1f %8ld %8ld", minutes[i],
                        isWarm ? "warm" : "cold", audioMb, static_cast<unsigned long long>(pieces), r.ms,
                        r.ms * 1000.0 / static_cast<double>(pieces), m.ms, overheadUs, r.ms / m.ms,
                        r.pageFaults, m.pageFaults);
            if (isWarm) {
                std::printf("\n");
            } else {
                std::printf(" %8.1f %9.1f\n", r.peakMb, limitMb);
                peakMb[i] = r.peakMb;
                limitsMb[i] = limitMb;
                memoryMet = memoryMet && r.peakMb <= limitMb;
            }
            if (!r.complete) std::printf("     INCOMPLETE COLLECTION\n");
            complete = complete && r.complete;
        }
    }
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("goal: 60 min within 2.2x of 30 min: cold %.2f (%s), warm %.2f (%s)\n", cold[2] / cold[1],
                verdict(cold[2] / cold[1] <= 2.2), warm[2] / warm[1], verdict(warm[2] / warm[1] <= 2.2));
    std::printf("goal: <= 20 us over memcpy per piece: cold worst %.1f (%s), warm worst %.1f (%s)\n",
                worstColdOverheadUs, verdict(worstColdOverheadUs <= 20), worstWarmOverheadUs,
                verdict(worstWarmOverheadUs <= 20));
    std::printf("goal: peak memory <= 3x audio + 100 MB: %s\n", verdict(memoryMet));

    using vw::bench::Summary;
    const char* platform = minimal ? "minimal" : "Qt";
    char figure[128], goal[128];
    const auto name = [&](const char* what) {
        std::snprintf(figure, sizeof figure, "collection (%s): %s", platform, what);
        return figure;
    };
    Summary(name("60 min / 30 min time, cold"), cold[2] / cold[1], "x", "<= 2.2", verdict(cold[2] / cold[1] <= 2.2));
    Summary(name("60 min / 30 min time, warm"), warm[2] / warm[1], "x", "<= 2.2", verdict(warm[2] / warm[1] <= 2.2));
    Summary(name("overhead per piece, cold, worst"), worstColdOverheadUs, "us", "<= 20",
            verdict(worstColdOverheadUs <= 20));
    Summary(name("overhead per piece, warm, worst"), worstWarmOverheadUs, "us", "<= 20",
            verdict(worstWarmOverheadUs <= 20));
    std::snprintf(goal, sizeof goal, "<= %.0f (3x audio + 100)", limitsMb[2]);
    Summary(name("peak memory, 60 min"), peakMb[2], "MB", goal, verdict(memoryMet));
    return complete ? 0 : 1;
}
