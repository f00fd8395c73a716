/*
 * Drives CollectAudio and the start button against FakePlatform, whose library hands out
 * ScriptedPiece entries in order and then completes. Each table case builds a fresh Started
 * fixture, scripts pieces (with `before` hooks that change the clock or queue window events during
 * collection), and checks the played image, the status texts, the fetches and the files written.
 * Clock stepping and queued clicks let one thread cover timeouts, nested requests and a window
 * closed while audio arrives.
 */
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::Bytes;
using test::ScriptedPiece;
using test::Started;
using test::TempFolder;
using Names = std::vector<std::string>;
using Audio = std::vector<std::uint8_t>;

// Compared by value: kDone appears once per collection, and kSaved replaces it after a successful
// save.
constexpr const char* kCollecting = "正在合成语音，请稍候...";
constexpr const char* kDone = "语音已合成";
constexpr const char* kSaved = "语音文件已合成并保存于程序目录";

// The bytes after the first 44, which the tests compare as audio; an image shorter than 44 bytes
// counts as no audio.
Audio AudioOf(const std::vector<std::uint8_t>& image) {
    return image.size() < 44 ? Audio{} : Audio(image.begin() + 44, image.end());
}

int Count(const Names& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// The session passed to each QTTSAudioGet, in call order, taken from the first recorded text of
// the call.
Names FetchSessions(const Started& s) {
    Names sessions;
    for (const auto& c : s.platform.library.calls) {
        if (c.function == "QTTSAudioGet") sessions.push_back(c.texts.at(0));
    }
    return sessions;
}

TEST(CollectAudio, PiecesBecomeOneImage) {
    struct Case {
        const char* name;
        std::vector<ScriptedPiece> pieces;  // then status 2 with no piece
        Audio audio;
        int pieceCount;
        int fetches;
    } cases[] = {
        {"no piece", {}, {}, 0, 1},
        {"zero-length piece", {{.bytes = {}}}, {}, 0, 2},
        {"length 0 at an address", {{.bytes = {7, 7}, .lengthOverride = 0}}, {}, 0, 2},
        {"no address with a length", {{.bytes = {9, 9}, .nullAddress = true}}, {}, 0, 2},
        {"piece arriving with status 2", {{.bytes = {1, 2, 3}, .status = 2}}, {1, 2, 3}, 1, 1},
        {"pieces in order, gaps between",
         {{.bytes = {1}}, {.bytes = {2, 3}}, {.bytes = {}}, {.bytes = {4}, .nullAddress = true},
          {.bytes = {5, 6}}},
         {1, 2, 3, 5, 6}, 3, 6},
    };
    // In the last case, the null-address piece's bytes are dropped and the zero-length piece adds
    // nothing, so 3 of the 5 pieces count; the 5 pieces plus the completion make 6 fetches. A
    // piece with status 2 completes in the same fetch.
    for (const auto& c : cases) {
        Started s;
        s.app.sessionIdentifier = "sid";
        for (const auto& p : c.pieces) s.platform.library.pieces.push_back(p);
        CollectAudio(s.app);
        ASSERT_EQ(s.platform.playedImages.size(), 1u) << c.name;
        EXPECT_EQ(AudioOf(s.platform.playedImages[0]), c.audio) << c.name;
        EXPECT_EQ(s.platform.playedImages[0].size(), 44 + c.audio.size()) << c.name;
        EXPECT_EQ(Count(s.platform.statusHistory, kCollecting), c.pieceCount) << c.name;
        // Events are processed once per non-empty piece, not once per fetch.
        EXPECT_EQ(s.platform.processEventsCalls, c.pieceCount) << c.name;
        EXPECT_EQ(FetchSessions(s), Names(c.fetches, "sid")) << c.name;
        EXPECT_EQ(s.platform.StatusText(), kDone) << c.name;
    }
}

TEST(CollectAudio, EndsWithoutPlayingOnErrorOrSilence) {
    using std::chrono::seconds;
    // An answer with neither an address nor a length.
    const ScriptedPiece nothing{.bytes = {}, .nullAddress = true};
    struct Case {
        const char* name;
        std::vector<ScriptedPiece> pieces;
        int fetches;
        std::string lastStatus;  // "" : completes normally
    } cases[] = {
        {"error code", {{.bytes = {1}}, {.bytes = {2}, .errorCode = 10111}}, 2, "合成语音失败"},
        {"error code without a piece", {{.bytes = {}, .errorCode = 10200, .nullAddress = true}}, 1,
         "合成语音失败"},
        {"30 s without a piece", std::vector<ScriptedPiece>(100, nothing), 30, "等待合成语音超时"},
        {"a piece restarts the wait", {}, 60, ""},
    };
    // Case 3 is 29 empty fetches, one piece, 29 more, then completion: 60 fetches, with no run of
    // empty fetches reaching the 30 that time out case 2, because the piece restarts the wait.
    cases[3].pieces.assign(29, nothing);
    cases[3].pieces.push_back({.bytes = {8}});
    cases[3].pieces.insert(cases[3].pieces.end(), 29, nothing);

    for (const auto& c : cases) {
        Started s;
        // Each clock read moves a second, so the wait limit is counted in reads rather than real
        // time.
        s.platform.clockStepPerRead = seconds(1);
        // Ticked, so that a save that should have been skipped would show up as a write in the
        // journal.
        s.platform.SetChecked(选择框1, true);
        s.app.sessionIdentifier = "sid";
        for (const auto& p : c.pieces) s.platform.library.pieces.push_back(p);
        CollectAudio(s.app);
        EXPECT_EQ(FetchSessions(s).size(), static_cast<std::size_t>(c.fetches)) << c.name;
        if (c.lastStatus.empty()) {
            EXPECT_EQ(s.platform.playedImages.size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(s.platform.StatusText(), c.lastStatus) << c.name;
        EXPECT_TRUE(s.platform.playedImages.empty()) << c.name;
        // rfind at position 0 tests for a prefix: no entry may start with write:, so nothing was
        // written despite the tick.
        for (const auto& entry : s.platform.journal) EXPECT_NE(entry.rfind("write:", 0), 0u) << c.name;
    }
}

TEST(CollectAudio, SavesWhenTickedUnderTheTimeOfTheSave) {
    struct Case {
        const char* name;
        bool ticked;
        bool tickDuringCollection;
        bool failWrites;
        Audio audio;
        Names files;
        std::string lastStatus;
    } cases[] = {
        {"ticked", true, false, false, {1, 2, 3}, {"语音2024年3月5日.wav"}, kSaved},
        {"ticked, no audio: header alone", true, false, false, {}, {"语音2024年3月5日.wav"}, kSaved},
        {"not ticked", false, false, false, {1}, {}, kDone},
        {"ticked during the collection", false, true, false, {1}, {"语音2024年3月5日.wav"}, kSaved},
        {"write fails", true, false, true, {1}, {}, kDone},
    };
    for (const auto& c : cases) {
        Started s;
        TempFolder folder;
        s.platform.programFolder = folder.path.string();
        s.platform.SetChecked(选择框1, c.ticked);
        s.platform.failWrites = c.failWrites;
        s.app.sessionIdentifier = "sid";
        // The clock passes midnight while the audio arrives; the name is
        // taken when the save begins.
        ScriptedPiece last{.bytes = c.audio, .status = 2};
        // The last piece's hook moves the local time and, in one case, queues a click that ticks
        // 选择框1 while the collection waits; the file name follows the time set here, and a tick
        // given during collection still leads to a save.
        last.before = [&s, tick = c.tickDuringCollection] {
            s.platform.localTime = {2024, 3, 5, 0, 0, 0};
            if (tick) s.platform.QueueEvent([&s] { s.platform.UserClick(选择框1); });
        };
        s.platform.library.pieces.push_back(last);
        CollectAudio(s.app);
        // A failed write leaves no file and ends on kDone.
        EXPECT_EQ(folder.Names(), c.files) << c.name;
        if (!c.files.empty()) {
            // The saved file holds exactly the image that was played.
            EXPECT_EQ(folder.Read(c.files[0]), s.platform.playedImages.at(0)) << c.name;
        }
        EXPECT_EQ(s.platform.StatusText(), c.lastStatus) << c.name;
        // kDone is shown exactly once, whether or not a save follows.
        EXPECT_EQ(Count(s.platform.statusHistory, kDone), 1) << c.name;
    }
}

TEST(CollectAudio, SavesInOneSecondKeepEveryFile) {
    Started s;
    TempFolder folder;
    s.platform.programFolder = folder.path.string();
    s.platform.SetChecked(选择框1, true);
    s.app.sessionIdentifier = "sid";
    // Every save runs under the same local time, so the three names share one stem and the later
    // ones gain (2) and (3).
    for (std::uint8_t i = 1; i <= 3; ++i) {
        s.platform.library.pieces.push_back({.bytes = {i}, .status = 2});
        CollectAudio(s.app);
        EXPECT_EQ(s.platform.StatusText(), kSaved) << "save " << int(i);
    }
    const std::string stem = "语音2024年3月5日14时7分9秒";
    EXPECT_EQ(folder.Names(), (Names{stem + "(2).wav", stem + "(3).wav", stem + ".wav"}));
    // The unsuffixed file holds the first save, so later saves do not overwrite earlier files.
    EXPECT_EQ(AudioOf(folder.Read(stem + ".wav")), Audio{1});
    EXPECT_EQ(AudioOf(folder.Read(stem + "(2).wav")), Audio{2});
    EXPECT_EQ(AudioOf(folder.Read(stem + "(3).wav")), Audio{3});
}

// A click on the start button while the first request collects.
TEST(CollectAudio, NestedRequestThatPassesItsChecksSupersedes) {
    Started s;
    TempFolder folder;
    s.platform.programFolder = folder.path.string();
    s.platform.SetChecked(选择框1, true);
    s.platform.SetEditText("first");
    // The nested request takes s2 while s1 is still collecting.
    s.platform.library.sessionIds = {"s1", "s2"};
    ScriptedPiece first{.bytes = {0xA1}};
    // Queued during the first piece, the click runs when the collection processes events, starting
    // a second request with new text.
    first.before = [&s] {
        s.platform.QueueEvent([&s] {
            s.platform.SetEditText("second");
            s.platform.UserClick(按钮_开始合成);
        });
    };
    s.platform.library.pieces = {first, {.bytes = {0xB1}, .status = 2}, {.bytes = {0xA2}, .status = 2}};
    s.platform.UserClick(按钮_开始合成);

    // The first session is ended before the second begins, and the first collection makes no fetch
    // after the nested request returns.
    EXPECT_EQ(s.Calls(), (Names{"QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet", "QTTSSessionEnd",
                                "QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet"}));
    EXPECT_EQ(FetchSessions(s), (Names{"s1", "s2"}));
    ASSERT_EQ(s.platform.playedImages.size(), 1u);
    EXPECT_EQ(AudioOf(s.platform.playedImages[0]), Audio{0xB1});
    EXPECT_EQ(folder.Names().size(), 1u);
    EXPECT_EQ(s.platform.StatusText(), kSaved) << "the superseded collection adds no text";
    // Only {0xA2} remains: s1 fetched {0xA1}, then s2 fetched {0xB1} and completed.
    EXPECT_EQ(s.platform.library.pieces.size(), 1u) << "the superseded collection fetches no more";
}

TEST(CollectAudio, NestedRequestThatFailsItsChecksLeavesTheCollection) {
    Started s;
    s.platform.SetEditText("first");
    ScriptedPiece first{.bytes = {0xA1}};
    first.before = [&s] {
        s.platform.QueueEvent([&s] {
            // Text made only of blank characters fails the request's check, so no session starts
            // and the first collection goes on to completion.
            s.platform.SetEditText("　 ");
            s.platform.UserClick(按钮_开始合成);
        });
    };
    s.platform.library.pieces = {first, {.bytes = {0xA2}, .status = 2}};
    s.platform.UserClick(按钮_开始合成);

    ASSERT_EQ(s.platform.playedImages.size(), 1u);
    EXPECT_EQ(AudioOf(s.platform.playedImages[0]), (Audio{0xA1, 0xA2}));
    // The failed nested request's status text appears exactly once.
    EXPECT_EQ(Count(s.platform.statusHistory, "请输入要合成语音的文本"), 1);
    EXPECT_EQ(s.platform.StatusText(), kDone);
}

TEST(CollectAudio, ClosingTheWindowEndsCollectionAndProgram) {
    test::FakePlatform platform;
    ScriptedPiece first{.bytes = {1}};
    // The close is queued during the first piece, so it runs while the collection waits.
    first.before = [&platform] { platform.QueueEvent([&platform] { platform.CloseMainWindow(); }); };
    platform.library.pieces = {first, {.bytes = {2}, .status = 2}};
    platform.QueueEvent([&platform] { platform.UserClick(按钮_开始合成); });

    // ProgramStart returns 0 once the window closes; the collection stops after its first fetch,
    // plays nothing and leaves kCollecting as the last status.
    EXPECT_EQ(ProgramStart(platform, platform.library), 0);
    EXPECT_EQ(Count(platform.library.FunctionsCalled(), "QTTSAudioGet"), 1);
    EXPECT_TRUE(platform.playedImages.empty());
    EXPECT_EQ(platform.StatusText(), kCollecting);
}

}  // namespace
}  // namespace vw
