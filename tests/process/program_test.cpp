// The whole program run in a child process, from start to exit code, on the
// offscreen platform: normal closes end with 0 after the exit routine, a
// missing speech library shows the error box and ends with 255, the window is
// centred on screens of two sizes, Qt's own options on the command line are
// ignored, and a close during a collection ends the program normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/app.h"
#include "app/controls.h"
#include "platform/qt/error_box.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_program.h"
#include "platform/qt/skin_widgets.h"
#include "folders.h"
#include "subprocess.h"

namespace vw::test {
namespace {

using namespace vw::control;

// Runs the program as the executable would, living in `folder`; `once`
// runs in the message loop after the window has been shown and the login made.
int RunProgram(const std::string& folder, std::function<void(QtPlatform&)> once) {
    // QApplication keeps references to argc and argv for its whole life, so the array is static
    // rather than local to this call. Only the program name is passed, giving Qt no options of its
    // own.
    static char name[] = "voice-workshop";
    static char* argv[] = {name, nullptr};
    QtProgramOptions options;
    options.programFolder = folder;
    // The window may be shown more than once, and `done` makes `once` run only the first time. The
    // zero-delay timer queues it, so it runs from the message loop after the show handler has
    // returned. With the main window as context, it is dropped if that window is gone first.
    options.shown = [once, done = false](QtPlatform& platform) mutable {
        if (done) return;
        done = true;
        QTimer::singleShot(0, platform.MainWindow(), [once, &platform] { once(platform); });
    };
    return RunQtProgram(1, argv, ProgramStart, options);
}

// Reads part 0 of the status bar found by object name. When no such bar exists it returns a marker
// instead of dereferencing null, so the report still says something.
std::string StatusText(QtPlatform& platform) {
    auto* bar = platform.MainWindow()->findChild<PartedStatusBar*>("状态条1");
    return bar ? bar->PartText(0).toStdString() : "<no bar>";
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The children forked from here inherit it; a case may name another.
        if (const char* platform = std::getenv("QT_QPA_PLATFORM")) savedPlatform = platform;
        // The offscreen platform needs no display, so the program runs from start to exit in any
        // environment; TearDown puts the earlier value back.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_FALSE(BuildBin().empty()) << "VW_BUILD_BIN is not set";
        // Only withLibrary gets a copy of the speech library; withoutLibrary stays empty for the
        // missing-library case.
        withLibrary.CopyIn(BuildBin() + "/libmsc.so");
    }
    void TearDown() override {
        if (savedPlatform) setenv("QT_QPA_PLATFORM", savedPlatform->c_str(), 1);
        else unsetenv("QT_QPA_PLATFORM");
    }

    std::optional<std::string> savedPlatform;
    TempFolder withLibrary;
    TempFolder withoutLibrary;
};

TEST_F(Program, EveryWayOfClosingEndsWithExitCodeZero) {
    struct Case {
        const char* name;
        void (*close)(QtPlatform&);
    } cases[] = {
        {"skin close button",
         [](QtPlatform& p) {
             QTest::mouseClick(p.MainWindow()->findChild<QWidget*>("skinCloseButton"), Qt::LeftButton);
         }},
        {"Esc in the edit box",
         [](QtPlatform& p) {
             QWidget* edit = p.Control(编辑框1);
             edit->setFocus();
             QTest::keyClick(edit, Qt::Key_Escape);
         }},
        {"system close", [](QtPlatform& p) { p.MainWindow()->windowHandle()->close(); }},
    };
    // Each way of closing runs in its own child, so every case starts a fresh application and a
    // fresh login rather than reusing one QApplication.
    for (const auto& c : cases) {
        const std::string folder = withLibrary.path.string();
        const auto outcome = RunInChild([&] {
            const int result = RunProgram(folder, [&](QtPlatform& p) {
                Report("status " + StatusText(p));
                Report("folder " + p.ProgramFolder());
                c.close(p);
            });
            // Printed only when RunProgram returns, so its absence means the child ended some
            // other way.
            Report("returned");
            return result;
        });
        EXPECT_EQ(outcome.exitCode, 0) << c.name;
        // The status is reported before closing, so seeing the connected text means the login
        // through the copied library succeeded.
        EXPECT_TRUE(outcome.Said("status 已成功连接服务器")) << c.name << ": the library beside it was used";
        EXPECT_TRUE(outcome.Said("folder " + folder)) << c.name;
        EXPECT_TRUE(outcome.Said("returned")) << c.name << ": the program ended through its normal path";
    }
}

TEST_F(Program, MissingLibraryShowsTheErrorBoxAndEndsWith255) {
    const std::string folder = withoutLibrary.path.string();
    const auto outcome = RunInChild([&] {
        QtPlatform* shown = nullptr;
        // Answers the error box instead of showing it. It reports the title and each line of the
        // text. If the window was shown before the error, it also reports that window's
        // visibility, status text and voice selection at that moment.
        SetErrorBoxAnswer([&](const QString& title, const QString& text) {
            Report("title " + title.toStdString());
            for (const QString& line : text.split('\n')) Report("text " + line.toStdString());
            if (shown) {
                Report(std::string("visible ") + (shown->MainWindow()->isVisible() ? "yes" : "no"));
                Report("status " + StatusText(*shown));
                Report("voices " + std::to_string(shown->ComboSelection(组合框_发音人)));
            }
        });
        static char name[] = "voice-workshop";
        static char* argv[] = {name, nullptr};
        QtProgramOptions options;
        options.programFolder = folder;
        // Keeps only a pointer to the platform and queues no closing action, because the failed
        // login is expected to end the run on its own.
        options.shown = [&](QtPlatform& p) { shown = &p; };
        const int result = RunQtProgram(1, argv, ProgramStart, options);
        Report("returned");
        return result;
    });
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_TRUE(outcome.Said("title 错误"));
    EXPECT_TRUE(outcome.Said("text 运行时出错!"));
    EXPECT_TRUE(outcome.Said("text 错误信息：无法找到指定DLL库文件“libmsc.so”中的输出命令“MSPLogin”"));
    // The window was already shown, lists filled, with no login text.
    EXPECT_TRUE(outcome.Said("visible yes"));
    EXPECT_TRUE(outcome.Said("status "));
    // A selection other than -1 means the voice list already had an item chosen when the box
    // appeared.
    EXPECT_FALSE(outcome.Said("voices -1"));
    // The normal path, which runs the exit routine and returns, was not taken.
    EXPECT_FALSE(outcome.Said("returned"));
}

TEST_F(Program, WithoutAScreenTheWindowCannotBeLoaded) {
    TempFolder config;
    const std::string file = config.path.string() + "/screens.json";
    // An offscreen configuration listing no screens at all, so there is nowhere to place the
    // window.
    std::ofstream(file) << R"({"screens": []})";
    const std::string folder = withLibrary.path.string();
    const auto outcome = RunInChild([&] {
        // Set inside the child, so the parent's offscreen setting from SetUp stays as it was for
        // the other cases.
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
        SetErrorBoxAnswer([](const QString&, const QString& text) {
            for (const QString& line : text.split('\n')) Report("text " + line.toStdString());
        });
        const int result = RunProgram(folder, [](QtPlatform&) { Report("shown"); });
        Report("returned");
        return result;
    });
    EXPECT_EQ(outcome.exitCode, 255);
    EXPECT_TRUE(outcome.Said("text 错误信息：载入启动窗口失败")) << ::testing::PrintToString(outcome.lines);
    EXPECT_FALSE(outcome.Said("shown"));
    EXPECT_FALSE(outcome.Said("returned"));
}

TEST_F(Program, WindowIsCentredOnScreensOfEitherSize) {
    struct Case {
        int width, height;
    } cases[] = {{1366, 768}, {1920, 1200}, {640, 480}};
    for (const auto& c : cases) {
        TempFolder config;
        const std::string file = config.path.string() + "/screens.json";
        // One screen of the case's size at the origin, with a device pixel ratio of 1 so logical
        // and device pixels coincide.
        std::ofstream(file) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << c.width
                            << R"(, "height": )" << c.height
                            << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        const std::string folder = withLibrary.path.string();
        const auto outcome = RunInChild([&] {
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
            return RunProgram(folder, [](QtPlatform& p) {
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                const QPoint at = p.MainWindow()->pos();
                Report("screen " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
                Report("at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
                // Closing the main window lets the message loop end normally, which the exit code
                // 0 check below expects.
                p.MainWindow()->close();
            });
        });
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(outcome.exitCode, 0) << what;
        // ASSERT returns from the whole test, so a size the platform did not take stops the
        // remaining sizes from being tried.
        ASSERT_TRUE(outcome.Said("screen " + what)) << what << ": the screen was not configured";
        // Centred with integer division. 1366x768 gives "at 445,161", since (1366-475)/2 is 445.5
        // truncated. 1920x1200 gives "at 722,377", and 640x480 gives "at 82,17".
        const std::string expected = "at " + std::to_string((c.width - 475) / 2) + "," +
                                     std::to_string((c.height - 446) / 2);
        EXPECT_TRUE(outcome.Said(expected)) << what << " expected " << expected;
    }
}

TEST_F(Program, QtOptionsOnTheCommandLineAreIgnored) {
    const std::string folder = withLibrary.path.string();
    const auto outcome = RunInChild([&] {
        // -reverse is a standard Qt command-line option that makes the layout right to left; argc
        // is 2, so it does reach RunQtProgram.
        static char name[] = "voice-workshop", reverse[] = "-reverse";
        static char* argv[] = {name, reverse, nullptr};
        QtProgramOptions options;
        options.programFolder = folder;
        options.shown = [](QtPlatform& p) {
            QTimer::singleShot(0, p.MainWindow(), [&p] {
                Report(std::string("mirrored ") + (QGuiApplication::isRightToLeft() ? "yes" : "no"));
                p.MainWindow()->close();
            });
        };
        return RunQtProgram(2, argv, ProgramStart, options);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    // "mirrored no" means Qt did not act on the option, even though it was on the command line.
    EXPECT_TRUE(outcome.Said("mirrored no")) << ::testing::PrintToString(outcome.lines);
}

TEST_F(Program, CloseDuringACollectionEndsTheProgramNormally) {
    const std::string folder = withLibrary.path.string();
    const auto outcome = RunInChild([&] {
        const int result = RunProgram(folder, [](QtPlatform& p) {
            auto* edit = qobject_cast<QPlainTextEdit*>(p.Control(编辑框1));
            // Twenty copies of the sentence give the collection more text to work through.
            edit->setPlainText(QString("声线工坊把文字变成声音。").repeated(20));
            // Queued now, so it runs among the events the collection processes.
            QTimer::singleShot(0, p.MainWindow(), [&p] {
                Report("closing during " + StatusText(p));
                p.MainWindow()->close();
            });
            // The click runs the collection inside this call. The close queued above is handled
            // among the events it processes, and the click returns only afterwards.
            qobject_cast<QAbstractButton*>(p.Control(按钮_开始合成))->click();
            Report("click returned with " + StatusText(p));
        });
        Report("returned");
        return result;
    }, std::chrono::seconds(120));
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.Said("closing during 正在合成语音，请稍候...")) << ::testing::PrintToString(outcome.lines);
    // The collection stopped at once: nothing was played, saved or reported.
    EXPECT_TRUE(outcome.Said("click returned with 正在合成语音，请稍候...")) << ::testing::PrintToString(outcome.lines);
    // "returned" confirms that the close ended the program through RunProgram's normal return.
    EXPECT_TRUE(outcome.Said("returned"));
}

}  // namespace
}  // namespace vw::test
