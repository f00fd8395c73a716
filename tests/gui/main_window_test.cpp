// The main window the Qt run time builds: controls, places, texts, status bar,
// centring, the three ways of closing, keys, the picture box and the skin.
#include <gtest/gtest.h>

#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/controls.h"
#include "platform/qt/skin_widgets.h"
#include "window_fixture.h"

namespace vw::test {
namespace {

using namespace vw::control;

// Expected state of one control, with place and size relative to its parent widget; a null text
// stands for the sample sentence.
struct ExpectedControl {
    const char* name;
    const char* qtClass;
    ControlNumber number;
    const char* parent;  // objectName of the parent widget
    int x, y, width, height;
    const char* text;
};

// Every shown control with its number, parent, place, size and text.
const ExpectedControl kExpected[] = {
    {"编辑框1", "QPlainTextEdit", 0x160104c2, "mainWindow", 7, 42, 461, 185, nullptr},
    {"按钮_开始合成", "QPushButton", 0x16010015, "mainWindow", 377, 243, 87, 24, "开始合成"},
    {"选择框1", "QCheckBox", 0x1601056e, "mainWindow", 376, 275, 93, 16, "保存语音文件"},
    {"图片框1", "vw::PictureBox", 0x1601058d, "mainWindow", 372, 296, 96, 96, ""},
    {"标签11", "QLabel", 0x16010592, "mainWindow", 382, 394, 80, 24, "打赏"},
    {"状态条1", "vw::PartedStatusBar", 0x1601053c, "mainWindow", 3, 424, 469, 20, ""},
    {"分组框1", "QGroupBox", 0x160104c4, "mainWindow", 7, 237, 360, 182, "语音设置"},
    {"标签1", "QLabel", 0x160104c5, "分组框1", 8, 24, 49, 13, "引擎类型"},
    {"组合框_引擎类型", "vw::DropDownList", 0x160104c6, "分组框1", 61, 21, 114, 20, ""},
    {"标签7", "QLabel", 0x160104d3, "分组框1", 8, 50, 49, 13, "文本编码"},
    {"组合框_文本编码", "vw::DropDownList", 0x160104d4, "分组框1", 61, 47, 114, 20, ""},
    {"标签6", "QLabel", 0x160104d1, "分组框1", 8, 76, 49, 13, "文本类型"},
    {"组合框_文本类型", "vw::DropDownList", 0x160104d2, "分组框1", 61, 73, 114, 20, ""},
    {"标签10", "QLabel", 0x160104d9, "分组框1", 8, 102, 49, 13, "音频格式"},
    {"组合框_音频格式", "vw::DropDownList", 0x160104da, "分组框1", 61, 99, 114, 20, ""},
    {"标签9", "QLabel", 0x160104d7, "分组框1", 8, 129, 49, 13, "音频编码"},
    {"组合框_音频编码", "vw::DropDownList", 0x160104d8, "分组框1", 61, 126, 114, 20, ""},
    {"标签2", "QLabel", 0x160104df, "分组框1", 8, 155, 49, 13, "压缩等级"},
    {"组合框_压缩等级", "vw::DropDownList", 0x160104e0, "分组框1", 61, 152, 114, 20, ""},
    {"标签5", "QLabel", 0x160104cf, "分组框1", 194, 27, 34, 13, "发音人"},
    {"组合框_发音人", "vw::DropDownList", 0x160104d0, "分组框1", 237, 24, 114, 20, ""},
    {"标签8", "QLabel", 0x160104d5, "分组框1", 194, 52, 34, 13, "背景音"},
    {"组合框_背景音", "vw::DropDownList", 0x160104d6, "分组框1", 237, 49, 114, 20, ""},
    {"标签3", "QLabel", 0x160104c9, "分组框1", 194, 77, 34, 13, "语速"},
    {"组合框_语速", "vw::DropDownList", 0x160104ca, "分组框1", 237, 74, 114, 20, ""},
    {"标签4", "QLabel", 0x160104cb, "分组框1", 194, 102, 34, 13, "音量"},
    {"组合框_音量", "vw::DropDownList", 0x160104cc, "分组框1", 237, 99, 114, 20, ""},
    {"按钮_恢复默认", "QPushButton", 0x160104db, "分组框1", 273, 151, 80, 22, "默认值"},
};

// Reads the text each widget class shows. It gives "" for any other class, which matches the empty
// texts expected for the picture box and status bar.
QString WidgetText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText();
    return {};
}

// Each control is checked five ways. Its objectName must find it, and the platform's number lookup
// must return the same widget. Its class, parent, geometry, visibility and shown text must also
// match the table.
TEST(MainWindow, ControlsStandWhereTheTablesPutThem) {
    LoadedWindow w;
    for (const auto& c : kExpected) {
        QWidget* widget = w.Find(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(w.platform.Control(c.number), widget) << c.name;
        EXPECT_STREQ(widget->metaObject()->className(), c.qtClass) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.parent) << c.name;
        EXPECT_EQ(widget->geometry(), QRect(c.x, c.y, c.width, c.height)) << c.name;
        EXPECT_TRUE(widget->isVisible()) << c.name;
        const std::string text = c.text ? c.text : std::string(kSampleSentence);
        EXPECT_EQ(WidgetText(widget).toStdString(), text) << c.name;
    }
    // The skin is the window's frame, not a control of its own.
    EXPECT_EQ(w.window()->findChild<QWidget*>("窗口EX1"), nullptr);
    EXPECT_EQ(w.platform.Control(窗口EX1), nullptr);
    // 21 is the table's 10 labels, 10 lists and 1 button inside the group box, so the group holds
    // no other widgets.
    EXPECT_EQ(w.Find<QGroupBox>("分组框1")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                  .size(),
              21);
    EXPECT_EQ(w.Find<QLabel>("标签11")->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(w.Find<QLabel>("标签11")->wordWrap());
}

// The description is listed with its first control on top. Walking children in creation order and
// inserting each at the front yields the same top-first order.
TEST(MainWindow, StackingFollowsTheDescriptionFirstOnTop) {
    LoadedWindow w;
    // Qt stacks later children above earlier ones.
    auto stackOf = [](QWidget* parent) {
        std::vector<std::string> names;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Skips unnamed helpers and top-level children such as popups, which are not controls.
            if (widget && !widget->objectName().isEmpty() && !widget->isWindow())
                names.insert(names.begin(), widget->objectName().toStdString());
        }
        return names;
    };
    std::vector<std::string> onWindow, inGroup;
    for (const auto& c : MainWindowDescription().controls) {
        // The skin has no widget; a parent of 0 places a control on the window itself, and any
        // other parent puts it in the group.
        if (c.kind == ControlKind::WindowSkin) continue;
        (c.parent == 0 ? onWindow : inGroup).emplace_back(c.name);
    }
    auto windowStack = stackOf(w.window());
    // The skin's caption buttons are window children that the description does not list, so they
    // are dropped before comparing.
    std::erase_if(windowStack, [](const std::string& n) { return n.starts_with("skin"); });
    EXPECT_EQ(windowStack, onWindow);
    EXPECT_EQ(stackOf(w.Find("分组框1")), inGroup);
}

TEST(MainWindow, IsAFixedFramelessWindowWithTitleIconAndSkin) {
    LoadedWindow w;
    QWidget* window = w.window();
    // Setting the minimum and maximum equal to the size makes the window's size fixed.
    EXPECT_EQ(window->size(), QSize(475, 446));
    EXPECT_EQ(window->minimumSize(), QSize(475, 446));
    EXPECT_EQ(window->maximumSize(), QSize(475, 446));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowTitle().toStdString(), "[青砚工具箱]声线工坊V1.1");
    EXPECT_FALSE(window->windowIcon().isNull());
    // Nothing but the skin's own buttons lies in the title band.
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) continue;
        if (child->objectName().startsWith("skin")) {
            EXPECT_LE(child->geometry().bottom(), SkinWindow::kTitleBandHeight) << child->objectName().toStdString();
            EXPECT_EQ(child->size(), QSize(30, 30));
        } else {
            EXPECT_GE(child->y(), SkinWindow::kTitleBandHeight) << child->objectName().toStdString();
        }
    }
    for (const char* button : {"skinMinimiseButton", "skinCloseButton"}) {
        EXPECT_EQ(w.Find(button)->accessibleName().toStdString(), "控制按钮") << button;
    }
    // The band is painted in a colour of its own, the rest in button face.
    const QImage image = window->grab().toImage();
    // x 200 at y 3 falls in the title band, and at y 232 it falls below the band.
    EXPECT_NE(image.pixelColor(200, 3), image.pixelColor(200, 232));
    EXPECT_EQ(image.pixelColor(200, 232), QGuiApplication::palette().color(QPalette::Button));
}

// The origin is (screen - window) / 2 truncated toward zero. 800 - 475 = 325 gives 162, and 1075 -
// 475 = 600 gives exactly 300. 400 - 475 = -75 gives -37, where rounding down would give -38.
TEST(MainWindow, CentringRoundsTowardZero) {
    struct Case {
        const char* name;
        int screen, window, origin;
    } cases[] = {
        {"800 wide", 800, 475, 162},       {"600 high", 600, 446, 77},
        {"1024 wide", 1024, 475, 274},     {"768 high", 768, 446, 161},
        {"1920 wide", 1920, 475, 722},     {"1080 high", 1080, 446, 317},
        {"even difference", 1075, 475, 300}, {"screen smaller", 400, 475, -37},
    };
    for (const auto& c : cases) EXPECT_EQ(CentredOrigin(c.screen, c.window), c.origin) << c.name;
}

TEST(MainWindow, IsCentredOnThePrimaryScreen) {
    LoadedWindow w;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.window()->pos(), QPoint(screen.x() + CentredOrigin(screen.width(), 475),
                                        screen.y() + CentredOrigin(screen.height(), 446)));
    // The centred position must differ from (50, 50).
    EXPECT_NE(w.window()->pos(), QPoint(50, 50));
}

// Part 0 is 200 wide, and part 1 runs from 200 to the bar's end: 469 - 200 = 269. Sixty W's
// overflow part 0. Columns 0 to 197 must change, while columns 198 to 468 stay identical, so the
// text is cut at part 0's edge.
TEST(MainWindow, StatusBarHasTwoSunkenPartsAndCutsTextAtTheirEdges) {
    LoadedWindow w;
    auto* bar = w.Find<PartedStatusBar>("状态条1");
    ASSERT_EQ(bar->PartCount(), 2);
    EXPECT_EQ(bar->PartRect(0), QRect(0, 0, 200, 20));
    EXPECT_EQ(bar->PartRect(1), QRect(200, 0, 269, 20));  // cut at the bar's right end
    EXPECT_EQ(bar->PartText(0), "");
    EXPECT_EQ(bar->PartText(1).toStdString(), std::string(MainWindowDescription().statusParts[1].text));
    EXPECT_FALSE(bar->PartText(1).isEmpty());

    const QImage before = bar->grab().toImage();
    const std::string longText(60, 'W');
    w.platform.SetStatusText(longText);
    EXPECT_EQ(bar->PartText(0).toStdString(), longText);
    const QImage after = bar->grab().toImage();
    // Part 0 shows the text; part 1 and the strip between them are untouched.
    EXPECT_NE(before.copy(0, 0, 198, 20), after.copy(0, 0, 198, 20));
    EXPECT_EQ(before.copy(198, 0, 271, 20), after.copy(198, 0, 271, 20));

    w.platform.SetStatusText("已成功连接服务器");
    EXPECT_EQ(bar->PartText(0).toStdString(), "已成功连接服务器");
}

// Esc reaches the window whichever control has the focus.
void PressEscapeIn(LoadedWindow& w, const char* name) {
    // The ASSERT proves the focus took, so Esc goes to the named control; on failure it returns
    // from this helper only.
    w.Find(name)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.Find(name)) << name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

// Each way of closing uses a fresh window. After it, the platform must report the window closed
// and hidden, with no routine run.
TEST(MainWindow, EveryWayOfClosingClosesTheWindow) {
    struct Case {
        const char* name;
        std::function<void(LoadedWindow&)> close;
    } cases[] = {
        {"Esc in the edit box", [](LoadedWindow& w) { PressEscapeIn(w, "编辑框1"); }},
        {"Esc on the start button", [](LoadedWindow& w) { PressEscapeIn(w, "按钮_开始合成"); }},
        {"Esc on the check box", [](LoadedWindow& w) { PressEscapeIn(w, "选择框1"); }},
        {"Esc on a closed list", [](LoadedWindow& w) { PressEscapeIn(w, "组合框_语速"); }},
        {"Esc on the default button", [](LoadedWindow& w) { PressEscapeIn(w, "按钮_恢复默认"); }},
        {"skin close button",
         [](LoadedWindow& w) { QTest::mouseClick(w.Find("skinCloseButton"), Qt::LeftButton); }},
        // What the window system's close command (taskbar, WM_DELETE_WINDOW) delivers.
        {"system close", [](LoadedWindow& w) { w.window()->windowHandle()->close(); }},
    };
    for (const auto& c : cases) {
        LoadedWindow w;
        EXPECT_FALSE(w.platform.MainWindowClosed()) << c.name;
        c.close(w);
        EXPECT_TRUE(w.platform.MainWindowClosed()) << c.name;
        EXPECT_FALSE(w.window()->isVisible()) << c.name;
        EXPECT_TRUE(w.routines.empty()) << c.name;
    }
}

TEST(MainWindow, MessageLoopEndsWhenTheWindowCloses) {
    LoadedWindow w;
    // A zero timer fires only once the loop runs, so Esc arrives from inside RunMessageLoop.
    QTimer::singleShot(0, w.window(), [&w] { QTest::keyClick(w.Find("编辑框1"), Qt::Key_Escape); });
    w.platform.RunMessageLoop();  // returns only once closed
    EXPECT_TRUE(w.platform.MainWindowClosed());
    // A closed window is not shown again and the loop is not entered again.
    w.platform.ShowMainWindow();
    EXPECT_FALSE(w.window()->isVisible());
    // This second call must return at once; if it entered the loop again, the test would hang.
    w.platform.RunMessageLoop();
}

// The second timer stands in for a long routine: it calls ProcessPendingEvents up to 50 times
// until the close shows. noticed records whether the close was visible from inside that nested
// processing.
TEST(MainWindow, CloseDuringProcessPendingEventsIsNoticed) {
    LoadedWindow w;
    QTimer::singleShot(0, w.window(), [&w] { w.window()->close(); });
    bool noticed = false;
    QTimer::singleShot(0, w.window(), [&] {
        // Inside a routine that processes events, as a collection does.
        for (int i = 0; i < 50 && !w.platform.MainWindowClosed(); ++i) {
            w.platform.ProcessPendingEvents();
        }
        noticed = w.platform.MainWindowClosed();
    });
    w.platform.RunMessageLoop();
    EXPECT_TRUE(noticed);
}

// Return, keypad Enter and Shift+Return each start a new line, and EditText reports each break as
// "\r\n". The result is the sample, "\r\n", "ab", "\r\n", "\r\n", then "c", with focus still in
// the edit box.
TEST(MainWindow, EnterStartsANewLineAndPressesNoButton) {
    LoadedWindow w;
    auto* edit = w.Find<QPlainTextEdit>("编辑框1");
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_Enter);  // the keypad's Enter
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(edit, "c");
    EXPECT_EQ(w.platform.EditText(编辑框1), std::string(kSampleSentence) + "\r\nab\r\n\r\nc");
    EXPECT_EQ(edit, QApplication::focusWidget());

    // Enter on any other control presses nothing either.
    for (const char* name : {"按钮_开始合成", "按钮_恢复默认", "选择框1", "组合框_语速"}) {
        QWidget* widget = w.Find(name);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget(), widget) << name;
    }
    w.Settle();
    EXPECT_TRUE(w.routines.empty());
    EXPECT_FALSE(w.platform.IsChecked(选择框1));
    EXPECT_FALSE(w.platform.MainWindowClosed());
}

// The caret starts at 0 with nothing selected, and lines wrap at the box's width with no
// horizontal scroll bar. A 100000-character text reads back unchanged, so no length limit cuts it.
TEST(MainWindow, EditBoxWrapsWithoutLimitAndStartsWithTheCaretAtTheStart) {
    LoadedWindow w;
    auto* edit = w.Find<QPlainTextEdit>("编辑框1");
    EXPECT_EQ(edit->textCursor().position(), 0);
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(edit->isReadOnly());
    const QString big(100000, QChar(u'字'));
    edit->setPlainText(big);
    EXPECT_EQ(w.platform.EditText(编辑框1), big.toStdString());
}

// Neither button is default or auto-default; both buttons and the check box show the pointing
// hand.
TEST(MainWindow, ButtonsAndCheckBoxShowTheHandAndAreNoDefaultButtons) {
    LoadedWindow w;
    for (const char* name : {"按钮_开始合成", "按钮_恢复默认"}) {
        auto* button = w.Find<QPushButton>(name);
        EXPECT_FALSE(button->isDefault()) << name;
        EXPECT_FALSE(button->autoDefault()) << name;
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name;
    }
    EXPECT_EQ(w.Find("选择框1")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(w.platform.IsChecked(选择框1));
}

// A mouse click and Space each dispatch the button's binding exactly once; the check box toggles
// on each click.
TEST(MainWindow, ClicksDispatchTheirBindingsOnce) {
    struct Case {
        const char* name;
        Routine routine;
    } cases[] = {
        {"按钮_开始合成", Routine::StartSynthesis},
        {"按钮_恢复默认", Routine::SelectDefaults},
    };
    for (const auto& c : cases) {
        LoadedWindow w;
        QTest::mouseClick(w.Find(c.name), Qt::LeftButton);
        EXPECT_EQ(w.routines, std::vector<Routine>{c.routine}) << c.name << " by mouse";
        w.routines.clear();
        w.Find(c.name)->setFocus();
        QTest::keyClick(w.Find(c.name), Qt::Key_Space);
        EXPECT_EQ(w.routines, std::vector<Routine>{c.routine}) << c.name << " by Space";
    }
    LoadedWindow w;
    QTest::mouseClick(w.Find("选择框1"), Qt::LeftButton);
    EXPECT_TRUE(w.platform.IsChecked(选择框1));
    QTest::mouseClick(w.Find("选择框1"), Qt::LeftButton);
    EXPECT_FALSE(w.platform.IsChecked(选择框1));
    EXPECT_TRUE(w.routines.empty());  // the check box has no binding
}

// The list selection, status text and sample are set first, so any change would show in the grab.
// A Ctrl+Shift left click and a right click together must yield a single IgnorePicturePress. The
// window image, edit text, selection and open state must stay as they were.
TEST(MainWindow, PicturePressChangesNothing) {
    LoadedWindow w;
    w.platform.ComboAdd(组合框_语速, "5");
    w.platform.ComboSelectByText(组合框_语速, "5");
    w.platform.SetStatusText("status");
    QWidget* picture = w.Find("图片框1");
    const QImage before = w.window()->grab().toImage();
    QTest::mouseClick(picture, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseClick(picture, Qt::RightButton);
    w.Settle();
    EXPECT_EQ(w.routines, std::vector<Routine>{Routine::IgnorePicturePress});
    EXPECT_EQ(w.window()->grab().toImage(), before);
    EXPECT_EQ(w.platform.EditText(编辑框1), std::string(kSampleSentence));
    EXPECT_EQ(w.platform.ComboSelection(组合框_语速), 0);
    EXPECT_FALSE(w.platform.MainWindowClosed());
    // The picture is stretched to fill the box.
    const QImage shown = picture->grab().toImage();
    // (48, 48) is the centre of the 96×96 box and (0, 0) its corner.
    EXPECT_NE(shown.pixelColor(0, 0), shown.pixelColor(48, 48));
}

// Controls with a tab order above 0 are sorted by it; there must be 14. Focus starts on the first,
// and i % 14 makes the fourteenth Tab wrap back to it.
TEST(MainWindow, TabVisitsTheControlsInTheDescribedOrder) {
    LoadedWindow w;
    std::vector<const ControlDescription*> tabbed;
    for (const auto& c : MainWindowDescription().controls) {
        if (c.tabOrder > 0) tabbed.push_back(&c);
    }
    std::sort(tabbed.begin(), tabbed.end(), [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    ASSERT_EQ(tabbed.size(), 14u);  // edit box, two buttons, check box, ten lists
    EXPECT_EQ(QApplication::focusWidget(), w.Find(tabbed.front()->name.data()));
    for (std::size_t i = 1; i <= tabbed.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto* expected = tabbed[i % tabbed.size()];
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), expected->name)
            << "after " << i << " tabs";
    }
}

// A drag from (100, 20), inside the title band, to (150, 40) moves the window by (50, 20). The
// same drag at y 232 moves nothing. Each caption button shows three distinct pictures, and
// minimise minimises without closing.
TEST(MainWindow, DraggingTheTitleBandMovesTheWindowAndMinimiseMinimises) {
    LoadedWindow w;
    QWidget* window = w.window();
    const QPoint start = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(window, QPoint(150, 40));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(150, 40));
    EXPECT_EQ(window->pos(), start + QPoint(50, 20));

    // Below the band a drag moves nothing.
    const QPoint moved = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 232));
    QTest::mouseMove(window, QPoint(160, 236));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(160, 236));
    EXPECT_EQ(window->pos(), moved);

    // Each caption button shows its normal, pointed-at and pressed picture.
    for (const char* name : {"skinMinimiseButton", "skinCloseButton"}) {
        auto* button = w.Find<QAbstractButton>(name);
        const QImage normal = button->grab().toImage();
        QTest::mouseMove(button, QPoint(15, 15));
        ASSERT_TRUE(button->underMouse()) << name;
        const QImage hover = button->grab().toImage();
        button->setDown(true);
        const QImage pressed = button->grab().toImage();
        button->setDown(false);
        EXPECT_NE(normal, hover) << name;
        EXPECT_NE(hover, pressed) << name;
        EXPECT_NE(normal, pressed) << name;
    }

    QTest::mouseClick(w.Find("skinMinimiseButton"), Qt::LeftButton);
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w.platform.MainWindowClosed());
}

}  // namespace
}  // namespace vw::test
