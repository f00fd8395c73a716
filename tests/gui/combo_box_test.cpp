// The drop-down lists: the program's list operations, and the item-selected
// event, raised by every pick the user makes and by nothing the program does.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QStyleHints>
#include <QStyleOptionComboBox>

#include "app/controls.h"
#include "window_fixture.h"

namespace vw::test {
namespace {

using namespace vw::control;

// Fixture for the drop-down list tests. It lowers the double-click interval to 60 ms for one test
// and gives that test its own loaded window. Its routine log starts empty, and user picks are
// checked against that log.
class Lists : public ::testing::Test {
protected:
    // A popup ignores a release that follows its opening within the double-
    // click interval; a short interval keeps the mouse picks quick.
    Lists() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(60); }
    // Puts back the interval that was in force before the test, so later tests and suites see the
    // normal value again.
    ~Lists() override { QGuiApplication::styleHints()->setMouseDoubleClickInterval(savedInterval); }

    // Members are initialised before the constructor body runs, so this captures the interval as
    // it was before the body lowers it to 60.
    const int savedInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Adds the texts in the given order through the platform's own add operation, not on the
    // widget, so the run time's list rules apply to the setup too.
    void Fill(ControlNumber list, std::initializer_list<const char*> items) {
        for (const char* item : items) w.platform.ComboAdd(list, item);
    }
    // Reads every item back through ComboItemText up to the widget's count, so the result shows
    // the platform's view of the texts.
    std::vector<std::string> Items(ControlNumber list) {
        std::vector<std::string> items;
        for (int i = 0; i < Combo(list)->count(); ++i) items.push_back(w.platform.ComboItemText(list, i));
        return items;
    }
    // The qobject_cast yields null for a control that is not a QComboBox; the creation test
    // asserts against that before touching the widget.
    QComboBox* Combo(ControlNumber list) { return qobject_cast<QComboBox*>(w.platform.Control(list)); }

    LoadedWindow w;
};

// Walks every control the description marks as a combo box, so a list added to the description is
// checked without changing this test.
TEST_F(Lists, AreUneditableUnsortedAndEmptyWhenCreated) {
    for (const auto& c : MainWindowDescription().controls) {
        if (c.kind != ControlKind::ComboBox) continue;
        QComboBox* combo = Combo(c.number);
        ASSERT_NE(combo, nullptr) << c.name;
        EXPECT_FALSE(combo->isEditable()) << c.name;
        EXPECT_EQ(combo->count(), 0) << c.name;
        EXPECT_EQ(w.platform.ComboSelection(c.number), -1) << c.name;
    }
    // The order "b", "a", "c" survives the adds, which shows the list does not sort.
    Fill(组合框_音量, {"b", "a", "c"});
    EXPECT_EQ(Items(组合框_音量), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(w.platform.ComboSelection(组合框_音量), -1);  // adding selects nothing
}

// Gives a plain QComboBox the same item and both delegates the same style option, so only the
// delegates differ; if the standard row is 20 pixels high, ours must be 21.
TEST_F(Lists, ItemsAreOnePixelTallerThanStandard) {
    Fill(组合框_音量, {"1"});
    QComboBox* combo = Combo(组合框_音量);
    QComboBox plain;
    plain.addItem("1");
    QStyleOptionViewItem option;
    option.initFrom(combo->view());
    const QModelIndex ours = combo->model()->index(0, 0);
    const QModelIndex standard = plain.model()->index(0, 0);
    EXPECT_EQ(combo->itemDelegate()->sizeHint(option, ours).height(),
              plain.itemDelegate()->sizeHint(option, standard).height() + 1);
}

// The cases are traced with three = {"x", "audio/L16", "Audio2"}. "AUD" first matches index 1
// ignoring case, ahead of "Audio2". "" is a prefix of every item, so it takes index 0. "xyz" is
// longer than "x" and matches nothing, and a miss returns -1 and keeps index 2. Inserting at 0
// pushes the selected "Audio2" from 2 to 3. Index 3, equal to the count, appends. Indices 4 and -1
// are rejected with -1.
TEST_F(Lists, OperationsFollowTheRunTimesRules) {
    using Texts = std::vector<std::string>;
    const Texts three{"x", "audio/L16", "Audio2"};
    struct Case {
        const char* name;
        Texts initial;
        // Setup selection also goes through ComboSelectByText; "Audio2" lands on index 2 because
        // no earlier item starts with it.
        const char* selected;  // selected by text before the operation; null: none
        std::function<int(QtPlatform&)> operation;
        int result;
        Texts items;
        int selection;
    };
    // The cases capture this constant in lambdas with no capture list, which only works because it
    // is constexpr.
    constexpr ControlNumber list = 组合框_引擎类型;
    const Case cases[] = {
        {"select by prefix ignoring case", three, nullptr,
         [](QtPlatform& p) { return p.ComboSelectByText(list, "AUD"); }, 1, three, 1},
        {"select by text takes the first match", three, "Audio2",
         [](QtPlatform& p) { return p.ComboSelectByText(list, "a"); }, 1, three, 1},
        {"select by the empty text takes the first item", three, "Audio2",
         [](QtPlatform& p) { return p.ComboSelectByText(list, ""); }, 0, three, 0},
        {"select by a Chinese prefix", {"小燕", "小宇"}, nullptr,
         [](QtPlatform& p) { return p.ComboSelectByText(list, "小宇"); }, 1, {"小燕", "小宇"}, 1},
        {"no match leaves the selection", three, "Audio2",
         [](QtPlatform& p) { return p.ComboSelectByText(list, "zz"); }, -1, three, 2},
        {"longer than the item matches nothing", three, "Audio2",
         [](QtPlatform& p) { return p.ComboSelectByText(list, "xyz"); }, -1, three, 2},
        {"in an empty list nothing matches", {}, nullptr,
         [](QtPlatform& p) { return p.ComboSelectByText(list, ""); }, -1, {}, -1},
        {"insert before the selection keeps its item", three, "Audio2",
         [](QtPlatform& p) { return p.ComboInsert(list, 0, "new"); }, 0,
         {"new", "x", "audio/L16", "Audio2"}, 3},
        {"insert at the end", three, "Audio2",
         [](QtPlatform& p) { return p.ComboInsert(list, 3, "new"); }, 3,
         {"x", "audio/L16", "Audio2", "new"}, 2},
        {"insert into an empty list selects nothing", {}, nullptr,
         [](QtPlatform& p) { return p.ComboInsert(list, 0, "new"); }, 0, {"new"}, -1},
        {"insert past the end does nothing", three, "Audio2",
         [](QtPlatform& p) { return p.ComboInsert(list, 4, "new"); }, -1, three, 2},
        {"insert at a negative index does nothing", three, "Audio2",
         [](QtPlatform& p) { return p.ComboInsert(list, -1, "new"); }, -1, three, 2},
        {"clear empties and unselects", three, "Audio2",
         [](QtPlatform& p) {
             // Clear has no result of its own, so the case returns the selection afterwards to
             // check that it is -1.
             p.ComboClear(list);
             return p.ComboSelection(list);
         },
         -1, {}, -1},
    };
    // Every case starts from a cleared list, so the items and selection left by one case never
    // reach the next.
    for (const auto& c : cases) {
        w.platform.ComboClear(list);
        for (const auto& item : c.initial) w.platform.ComboAdd(list, item);
        // With no text to select, the selection stays at -1 after the clear, which the empty-list
        // and unselected cases rely on.
        if (c.selected) w.platform.ComboSelectByText(list, c.selected);
        EXPECT_EQ(c.operation(w.platform), c.result) << c.name;
        EXPECT_EQ(Items(list), c.items) << c.name;
        EXPECT_EQ(w.platform.ComboSelection(list), c.selection) << c.name;
        // Indices just past the end and below zero both read as an empty text rather than failing.
        EXPECT_EQ(w.platform.ComboItemText(list, static_cast<int>(c.items.size())), "") << c.name;
        EXPECT_EQ(w.platform.ComboItemText(list, -1), "") << c.name;
        // Settle runs before the routine check, so the check covers whatever Settle lets run as
        // well as the direct call.
        w.Settle();
        EXPECT_TRUE(w.routines.empty()) << c.name << ": the program's operations raise no event";
    }
}

// How a user picks an item, through the real popup or the closed field.
struct Pick {
    // Label used in failure messages to tell the mouse and keyboard runs apart.
    const char* name;
    // Performs a real user pick of the item at the given index; both implementations open the
    // popup first.
    void (*pick)(QComboBox* combo, int index);
};

// A failed ASSERT here returns from this helper only, so the calling test goes on and fails on its
// later checks.
void OpenPopup(QComboBox* combo) {
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); })) << "popup did not open";
}

// The wait is 2 × 60 + 50 = 170 ms under the fixture's interval. Without it, the popup could
// ignore the release as part of the opening click.
void ClickItem(QComboBox* combo, int index) {
    OpenPopup(combo);
    // Its timer must have run out, which a busy machine can delay.
    QTest::qWait(2 * QApplication::doubleClickInterval() + 50);
    QAbstractItemView* view = combo->view();
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the view itself.
    const QRect item = view->visualRect(combo->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

// Opens the popup with Alt+Down, then Home moves to row 0, so the Down count equals the target
// index whatever was selected. Return commits the pick.
void KeyToItem(QComboBox* combo, int index) {
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); })) << "popup did not open";
    QAbstractItemView* view = combo->view();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
}

const Pick kPicks[] = {{"mouse", ClickItem}, {"keyboard", KeyToItem}};

// Picks indices 2, 2 and 0 in each bound list. The repeated 2 shows the event follows every pick,
// not only a change of selection. For each pick, seen records whether the popup was still visible
// and what the selection was when the routine ran. That proves the routine ran once, after the
// list closed and after the new index showed.
TEST_F(Lists, EveryUserPickRaisesTheEventOnceAfterTheListClosed) {
    struct Case {
        ControlNumber list;
        Routine routine;
    } cases[] = {
        {组合框_引擎类型, Routine::RefillVoiceList},
        {组合框_音频编码, Routine::RefillLevelList},
    };
    for (const auto& pick : kPicks) {
        for (const auto& c : cases) {
            w.platform.ComboClear(c.list);
            Fill(c.list, {"zero", "one", "two"});
            w.platform.ComboSelectByText(c.list, "zero");
            QComboBox* combo = Combo(c.list);
            std::vector<std::pair<bool, int>> seen;  // popup shown, selection, at dispatch
            w.onRoutine = [&](Routine) {
                seen.emplace_back(combo->view()->isVisible(), w.platform.ComboSelection(c.list));
            };
            for (int index : {2, 2, 0}) {  // the second pick repeats the selected item
                // The log and seen are reset before each pick, so each pick is judged only by what
                // it raised.
                w.routines.clear();
                seen.clear();
                pick.pick(combo, index);
                w.Settle();
                const std::string what = std::string(pick.name) + " pick of " + std::to_string(index);
                EXPECT_EQ(w.routines, std::vector<Routine>{c.routine}) << what;
                // ASSERT keeps seen[0] from being read when no routine ran.
                ASSERT_EQ(seen.size(), 1u) << what;
                EXPECT_FALSE(seen[0].first) << what << ": routine ran with the list open";
                EXPECT_EQ(seen[0].second, index) << what << ": routine ran before the pick showed";
            }
            // The hook captures seen and combo by reference, and both go out of scope, so it is
            // cleared before the loop moves on.
            w.onRoutine = nullptr;
        }
    }
}

// Esc in the open popup hides it without a pick and raises no routine. The window stays open,
// unlike Esc on a closed list in the main window tests.
TEST_F(Lists, ClosingThePopupWithoutAPickRaisesNothing) {
    Fill(组合框_引擎类型, {"zero", "one"});
    QComboBox* combo = Combo(组合框_引擎类型);
    OpenPopup(combo);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    w.Settle();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(w.routines.empty());
    EXPECT_FALSE(w.platform.MainWindowClosed()) << "Esc in an open list closes only the list";
}

// The list holds "0", "1" and "2", and each pick takes index 1. The second pick repeats the
// selected item; the selection follows both picks while the routine log stays empty.
TEST_F(Lists, PicksInUnboundListsRaiseNothing) {
    Fill(组合框_语速, {"0", "1", "2"});
    for (const auto& pick : kPicks) {
        pick.pick(Combo(组合框_语速), 1);
        w.Settle();
        EXPECT_EQ(w.platform.ComboSelection(组合框_语速), 1) << pick.name;
        EXPECT_TRUE(w.routines.empty()) << pick.name;
    }
}

// The field area is the style's edit-field rectangle cut to the grabbed image shrunk by 3 pixels
// on every side, which keeps the frame out. More than three quarters of it must be pure white; for
// a 100×14 area that is over 1050 pixels. At least one pixel must have a grey level below 64,
// showing dark text.
TEST_F(Lists, ShowBlackTextOnWhiteInTheClosedFieldAndTheList) {
    for (const auto& c : MainWindowDescription().controls) {
        if (c.kind != ControlKind::ComboBox) continue;
        QComboBox* combo = Combo(c.number);
        w.platform.ComboAdd(c.number, "Catherine");
        w.platform.ComboSelectByText(c.number, "Catherine");
        // Focus is set once; the second pass of the loop clears it, so each list is grabbed both
        // with and without focus.
        combo->setFocus();  // the field looks the same with and without the focus
        for (bool focused : {true, false}) {
            if (!focused) combo->clearFocus();
            const std::string what = std::string(c.name) + (focused ? " focused" : "");
            const QImage image = combo->grab().toImage();
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo) &
                image.rect().adjusted(3, 3, -3, -3);
            int white = 0, darkest = 255;
            for (int y = field.top(); y <= field.bottom(); ++y) {
                for (int x = field.left(); x <= field.right(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    white += pixel == QColor(Qt::white);
                    darkest = std::min(darkest, qGray(pixel.rgb()));
                }
                // The rows above and below the text show the field's ground.
                if (y == field.top() || y == field.bottom()) {
                    EXPECT_EQ(image.pixelColor(field.center().x(), y).name().toStdString(), "#ffffff")
                        << what << " row " << y;
                }
            }
            EXPECT_GT(white, field.width() * field.height() * 3 / 4) << what << ": the ground is not white";
            EXPECT_LT(darkest, 64) << what << ": the text is not dark";
        }
        // The popup is not shown during the test, so its colours are checked on the view's palette
        // instead of in pixels.
        const QPalette list = combo->view()->palette();
        EXPECT_EQ(list.color(QPalette::Base).name().toStdString(), "#ffffff") << c.name;
        EXPECT_EQ(list.color(QPalette::Text).name().toStdString(), "#000000") << c.name;
    }
}

}  // namespace
}  // namespace vw::test
