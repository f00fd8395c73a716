// Click to "语音已合成" for a 2,000-character Chinese text: the program runs
// in this process on the Qt offscreen platform with the real speech library
// stand-in beside it (libmsc.so in this executable's folder) and its sound
// player; a mouse click on "开始合成" starts the synthesis. Times are taken
// when the status bar paints the text, i.e. when a user would see it:
//   first piece   click -> "正在合成语音，请稍候..." painted
//   done          click -> "语音已合成" painted
// The first click of the process is reported on its own; later clicks give
// min and median.
//
//   build/bin/bench_end_to_end [clicks]      (default 6)
//
// With no sound server the player's failure is silent and the figures hold;
// scripts/bench starts a null sink so the sound is really played.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
#include "summary.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kProgress = QStringLiteral("正在合成语音，请稍候...");
const QString kDone = QStringLiteral("语音已合成");

// Notes when the status bar first paints each of the two texts.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(vw::PartedStatusBar* bar) : bar_(bar) { bar_->installEventFilter(this); }
    void Reset() { progress.reset(), done.reset(); }
    std::optional<Clock::time_point> progress, done;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == bar_ && event->type() == QEvent::Paint) {
            const QString text = bar_->PartText(0);
            if (text == kProgress && !progress) progress = Clock::now();
            if (text == kDone && !done) done = Clock::now();
        }
        return false;
    }

private:
    vw::PartedStatusBar* bar_;
};

struct Click {
    double firstPieceMs = 0, doneMs = 0;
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
    const auto start = Clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (!watch.done && waited.elapsed() < 120'000) {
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
    return click;
}

// Prints min, median and max; returns the median.
double Print(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-40s %8.1f ms median, min %.1f, max %.1f\n", what, values[values.size() / 2], values.front(),
                values.back());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int clicks = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
    static char name[] = "voice-workshop";
    static char* programArgv[] = {name, nullptr};
    const QString text = QString::fromStdString(vw::bench::ChineseText(2000));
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
            std::vector<Click> results;
            for (int i = 0; i < clicks; ++i) {
                results.push_back(ClickOnce(platform, watch, QStringLiteral("bench %1").arg(i)));
                if (!results.back().ok) break;
            }
            if (results.back().ok) {
                std::printf("2000 Chinese characters, default settings, Qt offscreen, stand-in libmsc.so\n");
                std::printf("%-40s %8.1f ms\n", "first click -> first piece shown", results[0].firstPieceMs);
                std::printf("%-40s %8.1f ms\n", "first click -> done shown", results[0].doneMs);
                std::vector<double> first, done;
                for (std::size_t i = 1; i < results.size(); ++i) {
                    first.push_back(results[i].firstPieceMs);
                    done.push_back(results[i].doneMs);
                }
                Print("later clicks -> first piece shown", first);
                const double doneMedian = Print("later clicks -> done shown", done);
                std::printf("(%zu later clicks; done: \"语音已合成\" painted in the status bar)\n", done.size());
                using vw::bench::Summary;
                Summary("end to end: first click -> done shown", results[0].doneMs, "ms");
                Summary("end to end: later clicks -> done shown (median)", doneMedian, "ms");
                Summary("end to end: first click -> first piece shown", results[0].firstPieceMs, "ms");
                status = 0;
            }
            platform.MainWindow()->close();
        });
    };
    const int exitCode = vw::RunQtProgram(1, programArgv, vw::ProgramStart, options);
    return exitCode == 0 ? status : exitCode;
}
