// The run time's error box, answered through its seam: its title and text for
// each kind of fatal error, and a description that cannot be built.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "app/controls.h"
#include "platform/qt/error_box.h"
#include "window_fixture.h"

namespace vw::test {
namespace {

// Thrown by the seam so that the test, not the process, ends.
struct BoxShown {
    // Text of the box's title as handed to the seam.
    std::string title;
    std::string text;
};

// Installs a seam that turns every error box into a thrown BoxShown. The destructor removes it
// with nullptr, so the seam does not outlive the test.
class ErrorBox : public ::testing::Test {
protected:
    ErrorBox() {
        SetErrorBoxAnswer([](const QString& title, const QString& text) {
            throw BoxShown{title.toStdString(), text.toStdString()};
        });
    }
    ~ErrorBox() override { SetErrorBoxAnswer(nullptr); }

    // Returns the box when f throws BoxShown and nullopt when f returns normally; any other
    // exception passes through.
    template <typename F>
    std::optional<BoxShown> Catch(F&& f) {
        try {
            f();
        } catch (const BoxShown& box) {
            return box;
        }
        return std::nullopt;
    }
};

// A nonzero code adds its own "code" line to the text, while code 0 leaves that line out. Both
// texts end with the same window and control numbers.
TEST_F(ErrorBox, TitleAndTextOfEachFatalError) {
    struct Case {
        const char* name;
        int code;
        const char* message;
        const char* text;
    } cases[] = {
        {"numbered run-time error", 9, "数组成员引用超出范围",
         "运行时出错!\n\n错误代码：9\n\n错误信息：数组成员引用超出范围\n\n"
         "窗口编号：0x52010001  控件编号：0x00000000"},
        {"error without a number", 0, "分配 64 字节内存失败!",
         "运行时出错!\n\n错误信息：分配 64 字节内存失败!\n\n"
         "窗口编号：0x52010001  控件编号：0x00000000"},
    };
    for (const auto& c : cases) {
        // Each case gets its own window, so no state from one error carries into the next.
        LoadedWindow w;
        const auto box = Catch([&] { w.platform.RunTimeError(c.code, c.message); });
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(box->title, "错误") << c.name;
        EXPECT_EQ(box->text, c.text) << c.name;
    }
}

// The error is raised inside the routine dispatched by the click. The box then names the clicked
// button's number, 0x16010015, which is the number the main window table gives that button.
TEST_F(ErrorBox, NamesTheControlWhoseEventWasRunning) {
    LoadedWindow w;
    std::optional<BoxShown> box;
    w.onRoutine = [&](Routine) { box = Catch([&] { w.platform.RunTimeError(9, "x"); }); };
    QTest::mouseClick(w.Find("按钮_开始合成"), Qt::LeftButton);
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("控件编号：0x16010015"), std::string::npos) << box->text;
}

// The call is made while the shared library cannot be loaded, and the text names both the library
// and the function.
TEST_F(ErrorBox, MissingLibraryNamesTheFunction) {
    LoadedWindow w;
    const auto box = Catch([&] { w.platform.Speech().MSPLogin("", "", "appid=00000000"); });
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("错误信息：无法找到指定DLL库文件“libmsc.so”中的输出命令“MSPLogin”"),
              std::string::npos)
        << box->text;
}

// CheckDescription returns "" for the shipped description and a non-empty text for each damaged
// copy. The copies have a duplicate number, a duplicate name, the edit box as a parent, a width of
// -1, or a tab order shared with the last control. Loading any broken table must raise the box and
// leave no main window.
TEST_F(ErrorBox, DescriptionThatCannotBeBuiltIsFatal) {
    const WindowDescription& good = MainWindowDescription();
    EXPECT_EQ(CheckDescription(good), "");

    std::vector<ControlDescription> controls(good.controls.begin(), good.controls.end());
    auto withControls = [&](auto change) {
        auto copy = controls;
        change(copy);
        return copy;
    };
    const std::vector<std::vector<ControlDescription>> broken = {
        withControls([](auto& c) { c[1].number = c[0].number; }),
        withControls([](auto& c) { c[1].name = c[0].name; }),
        withControls([](auto& c) { c[0].parent = control::编辑框1; }),
        withControls([](auto& c) { c[0].width = -1; }),
        withControls([](auto& c) { c[0].tabOrder = c.back().tabOrder; }),
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        WindowDescription d = good;
        d.controls = broken[i];
        EXPECT_NE(CheckDescription(d), "") << "broken control table " << i;
        QtPlatform platform("/nonexistent");
        const auto box = Catch([&] { platform.LoadMainWindow(d, [](Routine) {}); });
        ASSERT_TRUE(box) << "broken control table " << i;
        EXPECT_NE(box->text.find("错误信息：载入窗口模板数据段出错!"), std::string::npos) << i;
        EXPECT_EQ(platform.MainWindow(), nullptr) << i;
    }

    // One binding ties ItemSelected to a push button, and one names the unknown control 0x1234;
    // each pairs it with the window's own Created binding.
    const std::array<EventBinding, 2> badBindings[] = {
        {EventBinding{control::按钮_开始合成, Event::ItemSelected, Routine::StartSynthesis},
         EventBinding{good.ownEntry, Event::Created, Routine::OnMainWindowCreated}},
        {EventBinding{0x1234, Event::Click, Routine::StartSynthesis},
         EventBinding{good.ownEntry, Event::Created, Routine::OnMainWindowCreated}},
    };
    for (const auto& bindings : badBindings) {
        WindowDescription d = good;
        d.bindings = bindings;
        EXPECT_NE(CheckDescription(d), "");
    }
    // A description with no status-bar parts is also rejected.
    WindowDescription noParts = good;
    noParts.statusParts = {};
    EXPECT_NE(CheckDescription(noParts), "");
}

}  // namespace
}  // namespace vw::test
