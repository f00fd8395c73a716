/*
 * These tests drive StartSynthesis on the fake platform of synthesis_fixture.h. Each case builds a
 * fresh Started, puts text in the edit box, and may clear a list selection or change the fake
 * library's answers. It then calls StartSynthesis once or twice. The checks cover the recorded
 * library calls, the status texts, the held sessionIdentifier and requestGeneration. Together the
 * tables fix the order of the checks made before any library call, show that a request passing
 * them first ends the held session, and show that the text goes out encoded by the chosen list
 * item with its byte length.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::Started;
using Names = std::vector<std::string>;

// This is compared with what the fake library recorded for the session end. Those are encoded
// bytes, not UTF-8 source text.
const std::string kEndReasonGbk = "\xD5\xFD\xB3\xA3\xB9\xD8\xB1\xD5";  // "正常关闭"

TEST(StartSynthesis, OutcomeTable) {
    // An empty setup leaves the defaults from Started. calls is the list of library functions
    // recorded in order, and heldAfter is sessionIdentifier after the call.
    struct Case {
        const char* name;
        std::string text;
        std::function<void(Started&)> setup;
        Names calls;
        std::string lastStatus;
        std::string heldAfter;
        bool supersedes;  // the request passed its checks
    } cases[] = {
        {"empty text", "", {}, {}, "请输入要合成语音的文本", "held", false},
        {"spaces and full-width spaces", "  　 \xE3\x80\x80 ", {}, {}, "请输入要合成语音的文本", "held", false},
        {"no voice", "你好", [](Started& s) { s.platform.Control(组合框_发音人).selection = -1; }, {},
         "请将合成参数设置完整!", "held", false},
        {"no level", "你好", [](Started& s) { s.platform.Control(组合框_压缩等级).selection = -1; }, {},
         "请将合成参数设置完整!", "held", false},
        {"character the encoding cannot carry", "你好😀", {}, {}, "文本含有所选编码无法表示的字符", "held",
         false},
        // Two failing checks at once: the earlier check's text is the one shown.
        {"empty text and no voice", "", [](Started& s) { s.platform.Control(组合框_发音人).selection = -1; },
         {}, "请输入要合成语音的文本", "held", false},
        {"character the encoding cannot carry and no level", "你好😀",
         [](Started& s) { s.platform.Control(组合框_压缩等级).selection = -1; }, {}, "请将合成参数设置完整!",
         "held", false},
        {"no identifier comes back", "你好",
         [](Started& s) { s.platform.library.sessionIds = {std::nullopt}; },
         {"QTTSSessionEnd", "QTTSSessionBegin"}, "启动会话失败，请检查appid是否可用", "", true},
        {"text refused", "你好", [](Started& s) { s.platform.library.textPutResult = 10109; },
         {"QTTSSessionEnd", "QTTSSessionBegin", "QTTSTextPut"}, "发送转换文本失败", "session-1", true},
        {"text accepted", "你好", {}, {"QTTSSessionEnd", "QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"},
         "语音已合成", "session-1", true},
    };
    for (const auto& c : cases) {
        Started s;
        // Presetting "held" makes each row show whether a session was ended. Rows past their
        // checks record QTTSSessionEnd for "held" first, while rows that fail a check call nothing
        // and keep "held". A begin that returns no identifier leaves "", while a refused text
        // keeps session-1.
        s.app.sessionIdentifier = "held";
        s.platform.SetEditText(c.text);
        if (c.setup) c.setup(s);
        StartSynthesis(s.app);
        EXPECT_EQ(s.Calls(), c.calls) << c.name;
        EXPECT_EQ(s.platform.StatusText(), c.lastStatus) << c.name;
        EXPECT_EQ(s.app.sessionIdentifier, c.heldAfter) << c.name;
        // requestGeneration moves from 0 to 1 only for rows that passed the checks. This includes
        // a row whose session begin then gave no identifier.
        EXPECT_EQ(s.app.requestGeneration, c.supersedes ? 1u : 0u) << c.name;
        // The edit box keeps the user's text unchanged, even for the spaces-only row that was
        // refused.
        EXPECT_EQ(s.platform.EditText(编辑框1), c.text) << c.name;
        if (!c.calls.empty()) {
            // Every row with calls expects QTTSSessionEnd first, so front() is that call.
            const auto& end = s.platform.library.calls.front();
            EXPECT_EQ(end.texts, (Names{"held", kEndReasonGbk})) << c.name;
        }
    }
}

TEST(StartSynthesis, AcceptedRequestShowsItsStepsInOrder) {
    Started s;
    s.platform.SetEditText("你好");
    s.platform.library.pieces.push_back({{1, 2}, 2});
    StartSynthesis(s.app);
    // The status text moves through three steps: text sent, synthesizing, then done. The last one
    // is what OutcomeTable reads back through StatusText.
    EXPECT_EQ(s.platform.statusHistory,
              (Names{"成功发送转换文本，等待返回结果中......", "正在合成语音，请稍候...", "语音已合成"}));
    // A new App holds no session, so nothing is ended before the first begin.
    EXPECT_EQ(s.Calls(), (Names{"QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"}))
        << "the first request ends no session";
    const auto& put = s.platform.library.calls[1];
    // QTTSTextPut gets the session identifier, the encoded text and an empty third text. These
    // bytes equal the GBK row of EncodeText's table for the same two characters.
    EXPECT_EQ(put.texts, (Names{"session-1", "\xC4\xE3\xBA\xC3", ""}));
}

// ids are the identifiers the fake begin hands out in turn. A nonzero firstTextPut makes the first
// request's text refused.
TEST(StartSynthesis, SessionsEndedAcrossRequests) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> ids;
        std::int32_t firstTextPut;
        Names secondCalls;
    } cases[] = {
        {"after an accepted text", {"s1", "s2"}, 0,
         {"QTTSSessionEnd", "QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"}},
        {"after a refused text", {"s1", "s2"}, 1,
         {"QTTSSessionEnd", "QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"}},
        {"after a begin that gave none", {std::nullopt, "s2"}, 0,
         {"QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"}},
    };
    // Clearing calls between the requests leaves only the second request's record. Resetting
    // textPutResult to 0 lets that request be accepted.
    for (const auto& c : cases) {
        Started s;
        s.platform.SetEditText("hello");
        s.platform.library.sessionIds = c.ids;
        s.platform.library.textPutResult = c.firstTextPut;
        StartSynthesis(s.app);
        s.platform.library.calls.clear();
        s.platform.library.textPutResult = 0;
        StartSynthesis(s.app);
        EXPECT_EQ(s.Calls(), c.secondCalls) << c.name;
        // Only a held session is ended, and it is the first request's "s1", even when that
        // request's text was refused. After a begin that gave none, the second request starts
        // straight with QTTSSessionBegin.
        if (c.secondCalls.front() == "QTTSSessionEnd") {
            EXPECT_EQ(s.platform.library.calls.front().texts.at(0), "s1") << c.name;
        }
        // In every case the second begin's "s2" ends up held.
        EXPECT_EQ(s.app.sessionIdentifier, "s2") << c.name;
    }
}

// Text of only line breaks or tabs passes the checks, unlike the spaces-only row of OutcomeTable,
// and is sent unchanged. Spaces between other characters are kept too.
TEST(StartSynthesis, TextIsSentWholeWithItsByteLength) {
    struct Case {
        const char* name;
        std::string text;
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"line breaks only", "\r\n\r\n", "GB2312", "\r\n\r\n"},
        {"tabs only", "\t\t", "GB2312", "\t\t"},
        {"spaces kept", " a b ", "GB2312", " a b "},
        {"Chinese in GBK: two bytes each", "你　好", "GB2312", "\xC4\xE3\xA1\xA1\xBA\xC3"},
        {"AUTO is GBK", "好", "AUTO", "\xBA\xC3"},
        {"Big5", "你好", "BIG5", "\xA7\x41\xA6\x6E"},
        {"UNICODE is UTF-16LE", "你好", "UNICODE", "\x60\x4F\x7D\x59"},
        {"UTF8", "你好", "UTF8", "你好"},
        {"GB18030 carries an emoji", "😀", "GB18030", "\x94\x39\xFC\x36"},
    };
    for (const auto& c : cases) {
        Started s;
        // The encoding list is picked by item text. "AUTO" and "GB2312" both give the GBK bytes,
        // as TextEncodingNamed maps them.
        s.Pick(组合框_文本编码, c.encoding);
        s.platform.SetEditText(c.text);
        StartSynthesis(s.app);
        // The assert keeps a row that stopped before QTTSTextPut from indexing past the record.
        ASSERT_GE(s.platform.library.calls.size(), 2u) << c.name;
        const auto& put = s.platform.library.calls[1];
        ASSERT_EQ(put.function, "QTTSTextPut") << c.name;
        EXPECT_EQ(put.texts.at(1), c.bytes) << c.name;
        // The length is counted in encoded bytes, not characters. For example, "你好" in UNICODE is
        // 4 bytes and the emoji in GB18030 is 4 bytes.
        EXPECT_EQ(put.length, c.bytes.size()) << c.name;
    }
}

}  // namespace
}  // namespace vw
