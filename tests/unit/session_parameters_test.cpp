/*
 * Checks how BeginSession turns the settings lists into the parameter text for the library's
 * QTTSSessionBegin, which the fake library records as a call with its argument texts. Each case
 * starts from a Started fixture and changes selections, either with Pick or by setting a list's
 * selection directly. It then clears the recorded calls and runs BeginSession, directly or through
 * the start button. Other tests cover how the returned identifier replaces the held one, and how a
 * list index with no code ends in run-time error 9 before any library call.
 */
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::FakeRunTimeExit;
using test::Started;

// Scans the recorded calls in order and returns the first argument text of the first
// QTTSSessionBegin. When no such call was made, it returns a marker that fails the comparison
// readably instead of throwing.
std::string ParametersSent(Started& s) {
    for (const auto& call : s.platform.library.calls) {
        if (call.function == "QTTSSessionBegin") return call.texts.at(0);
    }
    return "<no QTTSSessionBegin>";
}

TEST(BeginSession, ParameterTextFollowsTheSelections) {
    struct Case {
        const char* name;
        std::function<void(Started&)> choose;
        const char* expected;
    } cases[] = {
        {"defaults", [](Started&) {},
         "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
         "auf=audio/L16;rate=16000"},
        {"chinese engine, raw codec: no level suffix",
         [](Started& s) {
             // The engine is picked first because picking it refills the voice list, which would
             // drop an earlier voice pick.
             s.Pick(组合框_引擎类型, "中文合成引擎");
             s.Pick(组合框_发音人, "小宇(青年男声)");
             s.Pick(组合框_文本类型, "ssml格式文本");
             s.Pick(组合框_音频编码, "raw");
         },
         "ssm=1,ent=intp65,vcn=xiaoyu,spd=3,vol=8,ttp=ssml,tte=GB2312,bgs=0,aue=raw,"
         "auf=audio/L16;rate=16000"},
        {"english engine",
         [](Started& s) {
             s.Pick(组合框_引擎类型, "英文合成引擎");
             s.Pick(组合框_发音人, "henry（英文男声）");
         },
         "ssm=1,ent=intp65_en,vcn=henry,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
         "auf=audio/L16;rate=16000"},
        {"last personal voice", [](Started& s) { s.Pick(组合框_发音人, "唐老鸭（卡通）"); },
         "ssm=1,ent=vivi21,vcn=donaldduck,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
         "auf=audio/L16;rate=16000"},
        {"amr-wb level 0",
         [](Started& s) {
             s.Pick(组合框_音频编码, "amr-wb");
             s.Pick(组合框_压缩等级, "0");
         },
         "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=amr-wb;0,"
         "auf=audio/L16;rate=16000"},
        {"speex-wb level 10",
         [](Started& s) {
             s.Pick(组合框_音频编码, "speex-wb");
             s.Pick(组合框_压缩等级, "10");
         },
         "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex-wb;10,"
         "auf=audio/L16;rate=16000"},
        {"8 kHz format, speed 10, volume 0, UTF8, background 1",
         [](Started& s) {
             s.Pick(组合框_音频格式, "audio/L16;rate=8000");
             s.Pick(组合框_语速, "10");
             s.Pick(组合框_音量, "0");
             s.Pick(组合框_文本编码, "UTF8");
             s.Pick(组合框_背景音, "1");
         },
         "ssm=1,ent=vivi21,vcn=vixr,spd=10,vol=0,ttp=text,tte=UTF8,bgs=1,aue=speex;7,"
         "auf=audio/L16;rate=8000"},
        {"lists read by text without a selection give empty values",
         [](Started& s) {
             // With these six lists unselected, each value read from them is empty. The codec
             // still gets its ';' followed by an empty level, as in aue=speex;.
             for (auto list : {组合框_语速, 组合框_音量, 组合框_文本编码, 组合框_背景音,
                               组合框_压缩等级, 组合框_音频格式}) {
                 s.platform.Control(list).selection = -1;
             }
         },
         "ssm=1,ent=vivi21,vcn=vixr,spd=,vol=,ttp=text,tte=,bgs=,aue=speex;,auf="},
        {"codec without a selection still gets the ';'",
         [](Started& s) { s.platform.Control(组合框_音频编码).selection = -1; },
         "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=;7,"
         "auf=audio/L16;rate=16000"},
    };
    for (const auto& c : cases) {
        Started s;
        c.choose(s);
        // The login made while starting is already recorded. Clearing leaves only what
        // BeginSession itself calls, which must be exactly one call.
        s.platform.library.calls.clear();
        BeginSession(s.app);
        EXPECT_EQ(ParametersSent(s), c.expected) << c.name;
        ASSERT_EQ(s.platform.library.calls.size(), 1u) << c.name;
        // The second recorded argument, the error-code address, must be the fake's "<null>" text.
        EXPECT_EQ(s.platform.library.calls[0].texts.at(1), "<null>") << c.name << ": error code address";
    }
}

// Every voice a user can pick, picked as a user does and sent by pressing
// start: the parameter text names that voice's engine and voice codes.
TEST(BeginSession, EveryVoiceSendsItsOwnCodes) {
    struct Case {
        const char* engine;
        const char* voice;
        const char* engineCode;
        const char* voiceCode;
    } cases[] = {
        {"中文合成引擎", "小妍(青年女声)", "intp65", "xiaoyan"},
        {"中文合成引擎", "小宇(青年男声)", "intp65", "xiaoyu"},
        {"英文合成引擎", "Catherine（英文女声）", "intp65_en", "Catherine"},
        {"英文合成引擎", "henry（英文男声）", "intp65_en", "henry"},
        {"个性化语音引擎", "小梅（粤语）", "vivi21", "vixm"},
        {"个性化语音引擎", "小莉（台湾普通话）", "vivi21", "vixl"},
        {"个性化语音引擎", "小蓉（四川话）", "vivi21", "vixr"},
        {"个性化语音引擎", "小芸（东北话）", "vivi21", "vixyun"},
        {"个性化语音引擎", "小坤（河南话）", "vivi21", "vixk"},
        {"个性化语音引擎", "小强（湖南话）", "vivi21", "vixqa"},
        {"个性化语音引擎", "小莹（陕西话）", "vivi21", "vixying"},
        {"个性化语音引擎", "小芹（青年女声）", "vivi21", "vixq"},
        {"个性化语音引擎", "小峰（青年男声）", "vivi21", "vixf"},
        {"个性化语音引擎", "楠楠（童年女声）", "vivi21", "vinn"},
        {"个性化语音引擎", "小佳（少年女声）", "vivi21", "vixjia"},
        {"个性化语音引擎", "天畅（青年女声）", "vivi21", "vitch"},
        {"个性化语音引擎", "老孙（老年男声）", "vivi21", "vils"},
        {"个性化语音引擎", "Terry（青年女英文）", "vivi21", "viterry"},
        {"个性化语音引擎", "艳萍（带语气）", "vivi21", "viyping"},
        {"个性化语音引擎", "唐老鸭（卡通）", "vivi21", "donaldduck"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.engine) + "/" + c.voice;
        // Engine and voice are joined, so a voice named with 英文 counts too: 个性化语音引擎/Terry（青年女英文）
        // gets the English text.
        const bool english = name.find("英文") != std::string::npos;
        Started s;
        s.Pick(组合框_引擎类型, c.engine);
        s.Pick(组合框_发音人, c.voice);
        s.platform.SetEditText(english ? "Good morning, how are you?" : "今天天气很好。");
        // Pressing start runs the whole synthesis, so the parameter text is checked as a user
        // would send it, and the status must end at 语音已合成.
        s.platform.UserClick(按钮_开始合成);
        EXPECT_EQ(ParametersSent(s), std::string("ssm=1,ent=") + c.engineCode + ",vcn=" + c.voiceCode +
                                         ",spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
                                         "auf=audio/L16;rate=16000")
            << name;
        EXPECT_EQ(s.platform.StatusText(), "语音已合成") << name;
    }
}

// sessionIds holds the reply the fake gives. A missing identifier and an empty one both leave the
// held text empty; "old" is never kept.
TEST(BeginSession, IdentifierReplacesTheHeldOne) {
    struct Case {
        const char* name;
        std::optional<std::string> returned;
        std::string held;
    } cases[] = {
        {"an identifier", std::string("sid-42"), "sid-42"},
        {"none: empty, the old one gone", std::nullopt, ""},
        {"an empty text: empty", std::string(""), ""},
    };
    for (const auto& c : cases) {
        Started s;
        s.app.sessionIdentifier = "old";
        s.platform.library.sessionIds = {c.returned};
        BeginSession(s.app);
        EXPECT_EQ(s.app.sessionIdentifier, c.held) << c.name;
    }
}

// Codes exist only for engine indices 0 to 2, text types 0 to 1 and the sixteen personal voices.
// Here -1 or an index past the table must raise error 9 with the standard message.
TEST(BeginSession, IndexWithoutACodeIsRunTimeError9) {
    struct Case {
        const char* name;
        ControlNumber list;
        int selection;
    } cases[] = {
        {"no engine", 组合框_引擎类型, -1},
        {"engine past the table", 组合框_引擎类型, 3},
        {"no voice", 组合框_发音人, -1},
        {"voice past the personal table", 组合框_发音人, 16},
        {"no text type", 组合框_文本类型, -1},
        {"text type past the table", 组合框_文本类型, 2},
    };
    for (const auto& c : cases) {
        Started s;
        s.platform.Control(c.list).selection = c.selection;
        try {
            BeginSession(s.app);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FakeRunTimeExit& e) {
            EXPECT_EQ(e.code, 9) << c.name;
            EXPECT_EQ(e.message, "“多项选择”命令的索引值参数小于零或超出了所提供参数表范围") << c.name;
        }
        // No library function may be called when a code is missing, so the check comes before
        // QTTSSessionBegin.
        EXPECT_TRUE(s.platform.library.calls.empty()) << c.name;
    }
}

TEST(BeginSession, VoiceTableFollowsTheEngineIndex) {
    // The chinese table has two rows, so voice 2 exists only for engine 2.
    Started s;
    s.Pick(组合框_引擎类型, "中文合成引擎");
    // The extra item lets the voice list hold index 2, which the two-row chinese table has no code
    // for.
    s.platform.Control(组合框_发音人).items.push_back("extra");
    s.platform.Control(组合框_发音人).selection = 2;
    EXPECT_THROW(BeginSession(s.app), FakeRunTimeExit);
}

}  // namespace
}  // namespace vw
