// Click to "语音已合成" for a Chinese text of 2,000 and of 20,000 characters:
// the program runs on the Qt offscreen platform with the real speech library
// stand-in beside it (libmsc.so in this executable's folder) and its sound
// player; a mouse click on "开始合成" starts the synthesis. Times are taken
// when the status bar paints the text, i.e. when a user would see it:
//   first piece   click -> "正在合成语音，请稍候..." painted
//   done          click -> "语音已合成" painted
// Beside each click's wall time stand the CPU time of the whole process and
// of the window's thread (which fetches, and so resamples, the audio) from
// the click to "语音已合成".
//
// Each text length runs in a process of its own, so that its first click is
// the first of a process; later clicks give min, median and max. Every
// process runs on 2 cores (the affinity `taskset -c 0,1` gives), and each
// click is set beside `espeak-ng -w` writing the same text with the same
// voice, one run per click, alternating which goes first.
//
//   build/bin/bench_end_to_end [characters...]     (default: 2000 20000)
//
// Goals: later clicks' median within 1.1x the first click, wall and CPU;
// at 20,000 characters every click at most 0.9x the command line's wall time.
// With no sound server the player's failure is silent and the figures hold;
// scripts/bench starts a null sink so the sound is really played.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "app/app.h"
#include "app/controls.h"
#include "chinese_text.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_program.h"
#include "platform/qt/skin_widgets.h"
#include "process_time.h"
#include "summary.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClicks = 6;
constexpr const char* kOneLength = "--characters";

const QString kProgress = QStringLiteral("正在合成语音，请稍候...");
const QString kDone = QStringLiteral("语音已合成");

// Notes when the status bar first paints each of the two texts.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(vw::PartedStatusBar* bar) : bar_(bar) { bar_->installEventFilter(this); }
    void Reset() { progress.reset(), done.reset(), processCpuAtDone.reset(), threadCpuAtDone.reset(); }
    std::optional<Clock::time_point> progress, done;
    std::optional<double> processCpuAtDone, threadCpuAtDone;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    vw::PartedStatusBar* bar_;
};

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::Paint) {
        const QString text = bar_->PartText(0);
        if (text == kProgress && !progress) progress = Clock::now();
        if (text == kDone && !done) {
            done = Clock::now();
            processCpuAtDone = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            threadCpuAtDone = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        }
    }
    return false;
}

struct Click {
    double firstPieceMs = 0, doneMs = 0;
    double processCpu = 0, threadCpu = 0;  // seconds, click to done
    bool ok = false;
};

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Click ClickOnce(vw::QtPlatform& platform, PaintWatch& watch, const QString& statusBefore) {
    auto* bar = static_cast<vw::PartedStatusBar*>(platform.Control(vw::control::状态条1));
    // A text other than the final one, so that its paint is a new one.
    platform.SetStatusText(statusBefore.toStdString());
    QCoreApplication::processEvents();
    watch.Reset();
    QWidget* button = platform.Control(vw::control::按钮_开始合成);
    const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (!watch.done && waited.elapsed() < 600'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (bar->PartText(0) != kDone && bar->PartText(0) != kProgress && bar->PartText(0) != statusBefore &&
            waited.elapsed() > 1000)
            break;  // a failure text: the synthesis is over
    }
    Click click;
    click.ok = watch.done.has_value() && watch.progress.has_value();
    if (!click.ok) {
        std::fprintf(stderr, "synthesis did not finish: status \"%s\"\n", bar->PartText(0).toUtf8().constData());
        return click;
    }
    click.firstPieceMs = Milliseconds(start, *watch.progress);
    click.doneMs = Milliseconds(start, *watch.done);
    click.processCpu = *watch.processCpuAtDone - processCpu;
    click.threadCpu = *watch.threadCpuAtDone - threadCpu;
    return click;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One row: min, median and max of the values; returns the median.
double Row(const char* what, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    const double median = Median(values);
    std::printf("%-44s %9.3f %s median, min %.3f, max %.3f\n", what, median, unit, values.front(), values.back());
    return median;
}

struct Results {
    std::vector<Click> clicks;
    std::vector<double> cliWall, cliCpu;
};

void Report(std::size_t characters, const Results& r) {
    const Click& first = r.clicks.front();
    std::vector<double> firstPiece, done, processCpu, threadCpu;
    for (std::size_t i = 1; i < r.clicks.size(); ++i) {
        firstPiece.push_back(r.clicks[i].firstPieceMs / 1000);
        done.push_back(r.clicks[i].doneMs / 1000);
        processCpu.push_back(r.clicks[i].processCpu);
        threadCpu.push_back(r.clicks[i].threadCpu);
    }
    std::printf("\n%zu Chinese characters, default settings, Qt offscreen, stand-in libmsc.so, cores 0,1\n",
                characters);
    std::printf("%-44s %9.3f s\n", "first click -> first piece shown", first.firstPieceMs / 1000);
    std::printf("%-44s %9.3f s\n", "first click -> done shown", first.doneMs / 1000);
    std::printf("%-44s %9.3f s\n", "first click, process CPU", first.processCpu);
    std::printf("%-44s %9.3f s\n", "first click, window thread CPU", first.threadCpu);
    Row("later clicks -> first piece shown", firstPiece, "s");
    const double doneMedian = Row("later clicks -> done shown", done, "s");
    const double cpuMedian = Row("later clicks, process CPU", processCpu, "s");
    const double threadMedian = Row("later clicks, window thread CPU", threadCpu, "s");
    const double cliWall = Row("espeak-ng -w, same text and voice, wall", r.cliWall, "s");
    Row("espeak-ng -w, CPU", r.cliCpu, "s");
    double slowest = 0;
    for (const Click& c : r.clicks) slowest = std::max(slowest, c.doneMs / 1000);
    std::printf("(%zu later clicks; done: \"语音已合成\" painted in the status bar; espeak-ng -w once a click)\n",
                done.size());

    using vw::bench::Summary;
    using vw::bench::Verdict;
    const std::string head = "end to end, " + std::to_string(characters) + " characters: ";
    auto figure = [&](const char* what) { return head + what; };
    Summary(figure("first click -> done shown").c_str(), first.doneMs, "ms");
    Summary(figure("later clicks -> done shown (median)").c_str(), doneMedian * 1000, "ms");
    Summary(figure("first click -> first piece shown").c_str(), first.firstPieceMs, "ms");
    Summary(figure("first click, process CPU").c_str(), first.processCpu, "s");
    Summary(figure("later clicks, process CPU (median)").c_str(), cpuMedian, "s");
    const double wallRatio = doneMedian / (first.doneMs / 1000);
    const double cpuRatio = cpuMedian / first.processCpu;
    Summary(figure("later clicks / first click, wall (median)").c_str(), wallRatio, "x", "<= 1.1",
            Verdict(wallRatio <= 1.1));
    Summary(figure("later clicks / first click, process CPU (median)").c_str(), cpuRatio, "x", "<= 1.1",
            Verdict(cpuRatio <= 1.1));
    // Where the resampling runs, so a change in its cost shows here first.
    Summary(figure("later clicks / first click, window thread CPU (median)").c_str(), threadMedian / first.threadCpu,
            "x");
    const double slowestRatio = slowest / cliWall;
    if (characters == 20000) {
        Summary(figure("slowest click / espeak-ng -w, wall (median)").c_str(), slowestRatio, "x", "<= 0.9",
                Verdict(slowestRatio <= 0.9));
    } else {
        Summary(figure("slowest click / espeak-ng -w, wall (median)").c_str(), slowestRatio, "x");
    }
}

// Runs in a process of its own: the clicks on one text, each beside a run of
// the command line.
int ClickOnText(std::size_t characters) {
    static char name[] = "voice-workshop";
    static char* programArgv[] = {name, nullptr};
    const std::string utf8 = vw::bench::ChineseText(characters);
    const QString text = QString::fromStdString(utf8);
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string stem = dir + "/bench_end_to_end." + std::to_string(getpid());
    const std::string textFile = stem + ".txt", wavFile = stem + ".wav";
    std::ofstream(textFile) << utf8;
    const std::vector<std::string> cli = {"espeak-ng", "-v", "cmn-latn-pinyin+f1", "-w", wavFile, "-f", textFile};
    int status = 1;

    vw::QtProgramOptions options;
    options.shown = [&, started = false](vw::QtPlatform& platform) mutable {
        if (started) return;
        started = true;
        QTimer::singleShot(0, platform.MainWindow(), [&] {
            auto* edit = qobject_cast<QPlainTextEdit*>(platform.Control(vw::control::编辑框1));
            auto* bar = static_cast<vw::PartedStatusBar*>(platform.Control(vw::control::状态条1));
            if (!edit || !bar) {
                std::fprintf(stderr, "no text box or status bar\n");
                platform.MainWindow()->close();
                return;
            }
            edit->setPlainText(text);
            PaintWatch watch(bar);
            Results r;
            auto runCli = [&] {
                const vw::bench::ProcessTime p = vw::bench::TimeProcess(cli);
                if (p.wall < 0) return false;
                r.cliWall.push_back(p.wall);
                r.cliCpu.push_back(p.cpu);
                return true;
            };
            bool ok = true;
            for (int i = 0; ok && i < kClicks; ++i) {
                const bool cliFirst = i % 2 == 1;
                if (cliFirst && !(ok = runCli())) break;
                r.clicks.push_back(ClickOnce(platform, watch, QStringLiteral("bench %1").arg(i)));
                ok = r.clicks.back().ok && (cliFirst || runCli());
            }
            if (ok) {
                Report(characters, r);
                status = 0;
            } else if (r.cliWall.size() < r.clicks.size()) {
                std::fprintf(stderr, "espeak-ng -w failed\n");
            }
            platform.MainWindow()->close();
        });
    };
    const int exitCode = vw::RunQtProgram(1, programArgv, vw::ProgramStart, options);
    std::remove(textFile.c_str());
    std::remove(wavFile.c_str());
    return exitCode == 0 ? status : exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::string_view(argv[1]) == kOneLength) return ClickOnText(std::stoul(argv[2]));

    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0) {
        std::perror("cannot keep to cores 0 and 1");
        return 1;
    }
    std::vector<std::string> lengths(argv + 1, argv + argc);
    if (lengths.empty()) lengths = {"2000", "20000"};
    std::string self(4096, '\0');
    self.resize(static_cast<std::size_t>(std::max<ssize_t>(0, readlink("/proc/self/exe", self.data(), self.size()))));
    int status = 0;
    for (std::string length : lengths) {
        if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
            std::fprintf(stderr, "usage: bench_end_to_end [characters...]\n");
            return 2;
        }
        std::fflush(stdout);
        // The child prints its figures on this one's output.
        std::string flag = kOneLength;
        char* childArgv[] = {self.data(), flag.data(), length.data(), nullptr};
        pid_t child = 0;
        int childStatus = 0;
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, childArgv, environ) != 0 ||
            waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
            std::fprintf(stderr, "the run on %s characters failed\n", length.c_str());
            status = 1;
        }
    }
    return status;
}
