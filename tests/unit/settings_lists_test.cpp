/*
 * Tests the main window's settings lists through a FakePlatform that records list items,
 * selections, clears, status texts and a journal of events. Loading the main window, with Dispatch
 * routing each routine to the App, fills every list with its default before the window shows and
 * then logs in; Started gives an app already past that point. Picking an engine or codec refills
 * the dependent voice or level list, and the default button restores every list. Exit and a
 * picture press touch nothing. ToGbk turns list text into GBK so tests can check exact bytes.
 */
#include <iconv.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "fake_platform.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::FakePlatform;
using test::FakeRunTimeExit;
using test::Started;
using Items = std::vector<std::string>;

// The output buffer gets twice the input's size. After the conversion it is cut to what iconv
// wrote, the size minus outLeft; the conversion's result is not checked.
std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* dst = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// The personal engine's sixteen voices in list order; index 2 is the default selected after a
// refill.
const Items kPersonalVoices = {
    "小梅（粤语）",     "小莉（台湾普通话）", "小蓉（四川话）",   "小芸（东北话）",
    "小坤（河南话）",   "小强（湖南话）",     "小莹（陕西话）",   "小芹（青年女声）",
    "小峰（青年男声）", "楠楠（童年女声）",   "小佳（少年女声）", "天畅（青年女声）",
    "老孙（老年男声）", "Terry（青年女英文）", "艳萍（带语气）",  "唐老鸭（卡通）"};
const Items kEngines = {"中文合成引擎", "英文合成引擎", "个性化语音引擎"};
const Items kElevenNumbers = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const Items kCodecs = {"raw", "amr", "amr-fx", "amr-wb", "amr-wb-fx", "speex", "speex-wb"};

TEST(RefillVoiceList, EachEngineGivesItsVoicesAndDefault) {
    struct Case {
        const char* name;
        int engine;
        Items voices;
        int selected;
    } cases[] = {
        {"chinese", 0, {"小妍(青年女声)", "小宇(青年男声)"}, 0},
        {"english", 1, {"Catherine（英文女声）", "henry（英文男声）"}, 0},
        {"personal", 2, kPersonalVoices, 2},
    };
    for (const auto& c : cases) {
        Started s;
        // A voice chosen before the engine pick must not survive. Each refill selects the engine's
        // own default: 2 for personal, 0 otherwise.
        s.platform.UserPick(组合框_发音人, 1);  // the user's choice is thrown away
        s.platform.UserPick(组合框_引擎类型, c.engine);
        EXPECT_EQ(s.platform.Control(组合框_发音人).items, c.voices) << c.name;
        EXPECT_EQ(s.platform.ComboSelection(组合框_发音人), c.selected) << c.name;
    }
}

TEST(RefillVoiceList, ParenthesesAreExactBytes) {
    Started s;
    s.platform.UserPick(组合框_引擎类型, 0);
    // The first chinese voice, in GBK, must hold ASCII '(' and ')'.
    const std::string ascii = ToGbk(s.platform.ComboItemText(组合框_发音人, 0));
    EXPECT_NE(ascii.find('('), std::string::npos);
    EXPECT_NE(ascii.find(')'), std::string::npos);
    s.platform.UserPick(组合框_引擎类型, 1);
    for (int i = 0; i < 2; ++i) {
        // Each english voice's GBK bytes must hold the two byte pairs below and no ASCII '('.
        const std::string gbk = ToGbk(s.platform.ComboItemText(组合框_发音人, i));
        EXPECT_NE(gbk.find("\xA3\xA8"), std::string::npos) << i;
        EXPECT_NE(gbk.find("\xA3\xA9"), std::string::npos) << i;
        EXPECT_EQ(gbk.find('('), std::string::npos) << i;
    }
    // henry keeps its lower-case first letter.
    EXPECT_EQ(s.platform.ComboItemText(组合框_发音人, 1).substr(0, 5), "henry");
}

// RefillVoiceList with no engine selected clears the list and leaves no selection rather than
// failing.
TEST(RefillVoiceList, NoEngineLeavesVoicesEmpty) {
    Started s;
    s.platform.Control(组合框_引擎类型).selection = -1;
    RefillVoiceList(s.app);
    EXPECT_EQ(s.platform.ItemCount(组合框_发音人), 0);
    EXPECT_EQ(s.platform.ComboSelection(组合框_发音人), -1);
}

// Raw gets a single no-compression item. The four amr codecs get levels 0 to 7 with 5 selected,
// the two speex codecs 0 to 10 with 7 selected, and no codec empties the list.
TEST(RefillLevelList, EachCodecGivesItsLevelsAndDefault) {
    const Items amrLevels = {"0", "1", "2", "3", "4", "5", "6", "7"};
    struct Case {
        const char* name;
        int codec;
        Items levels;
        int selected;
    } cases[] = {
        {"raw", 0, {"无压缩"}, 0},          {"amr", 1, amrLevels, 5},
        {"amr-fx", 2, amrLevels, 5},        {"amr-wb", 3, amrLevels, 5},
        {"amr-wb-fx", 4, amrLevels, 5},     {"speex", 5, kElevenNumbers, 7},
        {"speex-wb", 6, kElevenNumbers, 7}, {"none", -1, {}, -1},
    };
    for (const auto& c : cases) {
        Started s;
        // A level is picked first so that a refill visibly resets it.
        s.platform.UserPick(组合框_压缩等级, 0);
        s.platform.UserPick(组合框_音频编码, c.codec);
        EXPECT_EQ(s.platform.Control(组合框_压缩等级).items, c.levels) << c.name;
        EXPECT_EQ(s.platform.ComboSelection(组合框_压缩等级), c.selected) << c.name;
    }
}

// Picking a voice or level adds nothing to the journal, so neither list has a routine behind it,
// and the picks stay as made.
TEST(DependentLists, PickingVoiceOrLevelRunsNothing) {
    Started s;
    const auto journalSize = s.platform.journal.size();
    s.platform.UserPick(组合框_发音人, 5);
    s.platform.UserPick(组合框_压缩等级, 3);
    EXPECT_EQ(s.platform.journal.size(), journalSize);
    EXPECT_EQ(s.platform.ComboSelection(组合框_发音人), 5);
    EXPECT_EQ(s.platform.ComboSelection(组合框_压缩等级), 3);
}

struct ListDefault {
    const char* name;
    ControlNumber list;
    Items items;
    int selected;
};

// Every list's items and selected index after loading and after the default button. The voice and
// level lists hold the personal engine's and the speex codec's defaults, since engine index 2 and
// codec index 5 are the defaults.
std::vector<ListDefault> Defaults() {
    return {
        {"engine", 组合框_引擎类型, kEngines, 2},
        {"speed", 组合框_语速, kElevenNumbers, 3},
        {"volume", 组合框_音量, kElevenNumbers, 8},
        {"text type", 组合框_文本类型, {"普通格式文本", "ssml格式文本"}, 0},
        {"encoding", 组合框_文本编码, {"AUTO", "GB2312", "GBK", "BIG5", "UNICODE", "GB18030", "UTF8"}, 1},
        {"background", 组合框_背景音, {"0", "1"}, 0},
        {"codec", 组合框_音频编码, kCodecs, 5},
        {"format", 组合框_音频格式, {"audio/L16;rate=8000", "audio/L16;rate=16000"}, 1},
        {"voice", 组合框_发音人, kPersonalVoices, 2},
        {"level", 组合框_压缩等级, kElevenNumbers, 7},
    };
}

void ExpectDefaults(FakePlatform& platform, const char* when) {
    for (const auto& d : Defaults()) {
        EXPECT_EQ(platform.Control(d.list).items, d.items) << d.name << " " << when;
        EXPECT_EQ(platform.ComboSelection(d.list), d.selected) << d.name << " " << when;
    }
}

TEST(SettingsLists, FilledWithDefaultsWhenFirstShown) {
    FakePlatform platform;
    App app(platform, platform.library);
    bool shown = false;
    // onShow runs when the window becomes visible, so the lists must already be filled there and
    // the login's status text not yet written.
    platform.onShow = [&] {
        shown = true;
        ExpectDefaults(platform, "when shown");
        EXPECT_TRUE(platform.statusHistory.empty()) << "no login text yet";
    };
    platform.LoadMainWindow(MainWindowDescription(), [&](Routine r) { Dispatch(app, r); });
    EXPECT_TRUE(shown);
    // Each dependent list is cleared once during load, so its refill is not repeated.
    EXPECT_EQ(platform.Control(组合框_发音人).clears, 1) << "voice list refilled once";
    EXPECT_EQ(platform.Control(组合框_压缩等级).clears, 1) << "level list refilled once";
}

TEST(SettingsLists, DefaultButtonRestoresEveryListAndAddsNothing) {
    Started s;
    FakePlatform& p = s.platform;
    p.UserPick(组合框_引擎类型, 0);
    p.UserPick(组合框_发音人, 1);
    p.UserPick(组合框_音频编码, 1);
    p.UserPick(组合框_压缩等级, 2);
    p.UserPick(组合框_语速, 10);
    p.UserPick(组合框_音量, 0);
    p.UserPick(组合框_文本类型, 1);
    p.UserPick(组合框_文本编码, 6);
    p.UserPick(组合框_背景音, 1);
    p.UserPick(组合框_音频格式, 0);
    const auto statusCount = p.statusHistory.size();
    // Pressing twice checks that a second restore leaves the same items, not added ones.
    p.UserClick(按钮_恢复默认);
    ExpectDefaults(p, "after 默认值");
    p.UserClick(按钮_恢复默认);
    ExpectDefaults(p, "after 默认值 twice");
    EXPECT_EQ(p.statusHistory.size(), statusCount) << "默认值 writes no status text";
}

TEST(SettingsLists, SelectByTextUsesThePrefixRule) {
    Started s;
    // "GB2312" is not a prefix of "GB18030", "speex" comes before "speex-wb".
    EXPECT_EQ(s.platform.SelectedText(组合框_文本编码), "GB2312");
    EXPECT_EQ(s.platform.SelectedText(组合框_音频编码), "speex");
    EXPECT_EQ(s.platform.SelectedText(组合框_音频格式), "audio/L16;rate=16000");
    EXPECT_EQ(s.platform.ComboItemText(组合框_语速, 10), "10");
}

// Only 0 is success. Any other result, positive, negative or INT32_MIN, shows 初始化失败, and exactly
// one status text is written.
TEST(Login, ArgumentsAndStatusTextPerResult) {
    struct Case {
        const char* name;
        std::int32_t result;
        const char* status;
    } cases[] = {
        {"success", 0, "已成功连接服务器"},
        {"positive", 10106, "初始化失败"},
        {"negative", -1, "初始化失败"},
        {"minimum", INT32_MIN, "初始化失败"},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.library.loginResult = c.result;
        App app(platform, platform.library);
        platform.LoadMainWindow(MainWindowDescription(), [&](Routine r) { Dispatch(app, r); });
        ASSERT_EQ(platform.library.calls.size(), 1u) << c.name;
        const auto& call = platform.library.calls[0];
        EXPECT_EQ(call.function, "MSPLogin") << c.name;
        // MSPLogin gets two empty texts and then the appid parameter text.
        EXPECT_EQ(call.texts, (Items{"", "", "appid=3b9e27da"})) << c.name;
        EXPECT_EQ(platform.statusHistory, Items{c.status}) << c.name;
        // Shown before the login, never shown twice.
        const auto& j = platform.journal;
        const auto show = std::find(j.begin(), j.end(), "show");
        const auto login = std::find(j.begin(), j.end(), "MSPLogin");
        // Journal iterators compare by position, so show must come before MSPLogin.
        EXPECT_LT(show, login) << c.name;
        EXPECT_EQ(std::count(j.begin(), j.end(), "show"), 1) << c.name;
    }
}

// A missing MSPLogin ends in an error box naming the function and libmsc.so. By then the window is
// visible, the defaults are filled and no status is written.
TEST(Login, MissingLibraryFailsAfterTheWindowIsShownWithListsFilled) {
    FakePlatform platform;
    platform.library.missingFunctions = {"MSPLogin"};
    App app(platform, platform.library);
    try {
        platform.LoadMainWindow(MainWindowDescription(), [&](Routine r) { Dispatch(app, r); });
        FAIL() << "expected the error box";
    } catch (const FakeRunTimeExit& e) {
        EXPECT_NE(e.message.find("MSPLogin"), std::string::npos);
        EXPECT_NE(e.message.find("libmsc.so"), std::string::npos);
    }
    EXPECT_TRUE(platform.visible);
    ExpectDefaults(platform, "when the error box appears");
    EXPECT_TRUE(platform.statusHistory.empty()) << "no login text";
}

TEST(Login, AFailedLoginLeavesRequestsPossible) {
    FakePlatform platform;
    platform.library.loginResult = 1;
    App app(platform, platform.library);
    platform.LoadMainWindow(MainWindowDescription(), [&](Routine r) { Dispatch(app, r); });
    // A nonzero login result does not block synthesis: the start click still reaches
    // QTTSSessionBegin.
    platform.UserClick(按钮_开始合成);
    const auto called = platform.library.FunctionsCalled();
    EXPECT_NE(std::find(called.begin(), called.end(), "QTTSSessionBegin"), called.end());
}

TEST(ProgramExit, ReleasesTheIdentifierAndCallsNothing) {
    Started s;
    s.app.sessionIdentifier = "session-7";
    const auto calls = s.platform.library.calls.size();
    // ProgramExit empties the held identifier without calling any library function.
    ProgramExit(s.app);
    EXPECT_TRUE(s.app.sessionIdentifier.empty());
    EXPECT_EQ(s.platform.library.calls.size(), calls);
}

TEST(PictureBox, PressChangesNothing) {
    Started s;
    const auto status = s.platform.statusHistory;
    const auto calls = s.platform.library.calls.size();
    // A press on 图片框1 writes no status and calls no library function.
    s.platform.UserPressPicture(图片框1);
    EXPECT_EQ(s.platform.statusHistory, status);
    EXPECT_EQ(s.platform.library.calls.size(), calls);
}

}  // namespace
}  // namespace vw
