// The fault matrix: the whole program (window load, login, requests) on the
// fake window with the real stand-in library behind a fault-injecting
// wrapper, one table per family of faults: the library's, the save's and the
// input's. Every row starts with an earlier sound file of the name the next
// save would take, and checks the status texts shown, the error box, the
// files in the program's folder (names and bytes), the edit box text and the
// session the program holds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "file_faults.h"
#include "platform/speech_library.h"
#include "private_mount.h"
#include "speech_faults.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using Names = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kConnected = "已成功连接服务器";
constexpr const char* kLoginFailed = "初始化失败";
constexpr const char* kSent = "成功发送转换文本，等待返回结果中......";
constexpr const char* kCollecting = "正在合成语音，请稍候...";
constexpr const char* kDone = "语音已合成";
constexpr const char* kSaved = "语音文件已合成并保存于程序目录";
constexpr const char* kNoText = "请输入要合成语音的文本";
constexpr const char* kUnrepresentable = "文本含有所选编码无法表示的字符";
constexpr const char* kNoSession = "启动会话失败，请检查appid是否可用";
constexpr const char* kTextRefused = "发送转换文本失败";
constexpr const char* kFailed = "合成语音失败";
constexpr const char* kTimedOut = "等待合成语音超时";

constexpr const char* L = "MSPLogin";
constexpr const char* B = "QTTSSessionBegin";
constexpr const char* T = "QTTSTextPut";
constexpr const char* G = "QTTSAudioGet";
constexpr const char* E = "QTTSSessionEnd";

// The fake clock reads 2024-03-05 14:07:09, so saves take these names.
const std::string kStem = "语音2024年3月5日14时7分9秒";
const std::string kEarlier = kStem + ".wav";
std::string Copy(int n) { return kStem + "(" + std::to_string(n) + ").wav"; }
const Bytes kEarlierBytes(4000, 0x5A);

std::string Missing(const char* function) {
    return std::string("无法找到指定DLL库文件“libmsc.so”中的输出命令“") + function + "”";
}

// Runs of the same entry made one (two begins in a row show as one): a
// collection's fetches and "正在合成语音" texts vary in number with the
// library's timing.
Names Collapsed(const Names& names) {
    Names out;
    for (const auto& n : names)
        if (out.empty() || out.back() != n) out.push_back(n);
    return out;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A fault put between the program and the real library, or none.
using MakeFault = std::function<std::unique_ptr<SpeechClient>(SpeechClient& library, test::FakePlatform& platform)>;

template <typename Fault, typename... Args>
MakeFault Inject(Args... args) {
    return [=](SpeechClient& library, test::FakePlatform& platform) -> std::unique_ptr<SpeechClient> {
        if constexpr (std::is_constructible_v<Fault, SpeechClient&, test::FakePlatform&>) {
            return std::make_unique<Fault>(library, platform);
        } else {
            return std::make_unique<Fault>(library, args...);
        }
    };
}

// One program run: a program folder holding the earlier file (on a tmpfs
// when `tmpfs` gives its options), the program started on the fake window
// with the real library (`libraryFolder`) behind the fault and a recorder,
// and the error box that ended it, if one did.
struct ProgramRun {
    test::TempFolder folder;
    std::optional<test::Mount> mount;
    test::FakePlatform platform;
    SpeechLibrary library;
    std::unique_ptr<SpeechClient> fault;
    test::SpeechRecorder speech;
    App app{platform, speech};
    std::string errorBox;
    std::string typed;  // what the edit box should hold

    explicit ProgramRun(const std::string& libraryFolder, const MakeFault& makeFault = {},
                        const std::string& tmpfs = "")
        : library(libraryFolder, [this](const std::string& message) { platform.RunTimeError(0, message); }),
          fault(makeFault ? makeFault(library, platform) : nullptr),
          speech(fault ? *fault : library, platform) {
        if (!tmpfs.empty()) {
            mount.emplace(folder.path, tmpfs);
            EXPECT_TRUE(mount->ok) << tmpfs;
        }
        std::ofstream(folder.path / kEarlier, std::ios::binary)
            .write(reinterpret_cast<const char*>(kEarlierBytes.data()), kEarlierBytes.size());
        platform.programFolder = folder.path.string();
        Do([this] {
            platform.LoadMainWindow(MainWindowDescription(), [this](Routine r) { Dispatch(app, r); });
        });
        platform.SetChecked(选择框1, true);
        typed = platform.EditText(编辑框1);
    }

    // A step of the user's, unless the program has ended.
    void Do(const std::function<void()>& step) {
        if (!errorBox.empty()) return;
        try {
            step();
        } catch (const test::FakeRunTimeExit& e) {
            errorBox = e.message;
        }
    }
    void Request(const std::string& text) {
        Do([&] {
            platform.SetEditText(typed = text);
            platform.UserClick(按钮_开始合成);
        });
    }
    void Pick(ControlNumber list, const std::string& item) {
        ASSERT_TRUE(platform.UserPickItem(list, item)) << item;
    }
};

// What every row checks once the program has run: the earlier file intact;
// `saved` (in the order saved) each exactly the played image of its request,
// its header telling its length; `others` (made by the row) still there;
// nothing else in the folder; after a completed request, the last image
// holding exactly the audio the library handed out for it; and the held
// session the last one the library gave.
void ExpectFilesAndSession(const ProgramRun& run, const Names& saved, bool holdsSession, const std::string& name,
                           const Names& others = {}) {
    Names names = {kEarlier};
    names.insert(names.end(), saved.begin(), saved.end());
    names.insert(names.end(), others.begin(), others.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(run.folder.Names(), names) << name;
    EXPECT_EQ(run.folder.Read(kEarlier), kEarlierBytes) << name;

    const auto& played = run.platform.playedImages;
    ASSERT_GE(played.size(), saved.size()) << name;
    for (std::size_t n = 0; n < saved.size(); ++n) {
        const Bytes file = run.folder.Read(saved[n]);
        EXPECT_TRUE(file == played[n]) << name << ": " << saved[n] << " is not the played image";
        ASSERT_GE(file.size(), 44u) << name;
        EXPECT_EQ(Le32(file, 4), file.size() - 8) << name;
        EXPECT_EQ(Le32(file, 40), file.size() - 44) << name;
    }
    const std::string status = run.platform.StatusText();
    if (status == kDone || status == kSaved) {
        const auto& last = played.back();
        EXPECT_TRUE(Bytes(last.begin() + 44, last.end()) == run.speech.delivered)
            << name << ": audio lost or added (" << last.size() - 44 << " bytes played, "
            << run.speech.delivered.size() << " handed out)";
    }
    EXPECT_EQ(run.app.sessionIdentifier, run.speech.lastIdentifier) << name;
    EXPECT_EQ(!run.app.sessionIdentifier.empty(), holdsSession) << name;
}

Names Copies(int count) {
    Names names;
    for (int n = 2; n < 2 + count; ++n) names.push_back(Copy(n));
    return names;
}

bool StandInBuilt() {
    return !test::BuildBin().empty() && std::filesystem::exists(test::BuildBin() + "/libmsc.so");
}

std::string FixtureFolder(const std::string& name) { return std::string(VW_FIXTURES_DIR) + "/" + name; }

struct LibraryFault {
    std::string name;
    std::string libraryFolder;
    MakeFault fault;
    int requests;
    Names statuses;  // collapsed
    Names calls;     // collapsed
    std::string errorBox;
    int newFiles;
    bool holdsSession;
};

void ExpectLibraryFaultHandled(const LibraryFault& c) {
    const std::string text = "你好，世界。";
    ProgramRun run(c.libraryFolder, c.fault);
    for (int i = 0; i < c.requests; ++i) run.Request(text);

    EXPECT_EQ(run.errorBox, c.errorBox) << c.name;
    EXPECT_EQ(Collapsed(run.platform.statusHistory), c.statuses) << c.name;
    EXPECT_EQ(Collapsed(run.speech.FunctionsCalled()), c.calls) << c.name;
    EXPECT_EQ(run.platform.EditText(编辑框1), run.typed) << c.name;
    EXPECT_EQ(run.platform.playedImages.size(), static_cast<std::size_t>(c.newFiles)) << c.name;
    ExpectFilesAndSession(run, Copies(c.newFiles), c.holdsSession, c.name);
}

// For a death test's child: checks `c`, then ends the process with 0 when
// all held, else 1 with what failed on standard error, the only way out.
[[noreturn]] void ExpectLibraryFaultHandledThenExit(const LibraryFault& c) {
    ExpectLibraryFaultHandled(c);
    const auto& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) std::cerr << result.GetTestPartResult(i) << "\n";
    std::cerr.flush();
    std::_Exit(result.Failed() ? 1 : 0);
}

// In a process of its own, as the program is: once anything here has loaded
// the stand-in, which is never unloaded, the system's search finds that copy
// under its bare name.
TEST(FaultMatrix, NoLibraryAnywhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, it is not a fork
    EXPECT_EXIT(ExpectLibraryFaultHandledThenExit(
                    {"no library", FixtureFolder("empty"), {}, 1, {}, {L}, Missing(L), 0, false}),
                ::testing::ExitedWithCode(0), "");
}

TEST(FaultMatrix, LibraryFaults) {
    ASSERT_TRUE(StandInBuilt()) << "no libmsc.so in VW_BUILD_BIN (\"" << test::BuildBin() << "\")";
    const std::string standIn = test::BuildBin();
    const Names completed = {kSent, kCollecting, kDone, kSaved};
    auto then = [](Names head, const Names& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const std::vector<LibraryFault> cases = {
        {"no MSPLogin", FixtureFolder("without_MSPLogin"), {}, 1, {}, {L}, Missing(L), 0, false},
        {"no QTTSSessionBegin", FixtureFolder("without_QTTSSessionBegin"), {}, 1, {kConnected}, {L, B},
         Missing(B), 0, false},
        {"no QTTSTextPut", FixtureFolder("without_QTTSTextPut"), {}, 1, {kConnected}, {L, B, T}, Missing(T), 0,
         true},
        {"no QTTSAudioGet", FixtureFolder("without_QTTSAudioGet"), {}, 1, {kConnected, kSent}, {L, B, T, G},
         Missing(G), 0, true},
        {"no QTTSSessionEnd: the second request ends the program", FixtureFolder("without_QTTSSessionEnd"), {},
         2, then({kConnected}, completed), {L, B, T, G, E}, Missing(E), 1, true},
        {"login refused", standIn, Inject<test::LoginRefused>(20001), 1, then({kLoginFailed}, completed),
         {L, B, T, G}, "", 1, true},
        {"begin gives none, then a request", standIn, Inject<test::FirstBeginGives>(static_cast<const char*>(nullptr)), 2,
         then({kConnected, kNoSession}, completed), {L, B, T, G}, "", 1, true},
        {"begin gives an empty text, then a request", standIn, Inject<test::FirstBeginGives>(""), 2,
         then({kConnected, kNoSession}, completed), {L, B, T, G}, "", 1, true},
        {"text refused, then a request", standIn, Inject<test::FirstTextRefused>(20008), 2,
         then({kConnected, kTextRefused}, completed), {L, B, T, E, B, T, G}, "", 1, true},
        {"session end fails: the next session begins all the same", standIn,
         Inject<test::FirstSessionEndFails>(20006), 2, then(then({kConnected}, completed), completed),
         {L, B, T, G, E, B, T, G}, "", 2, true},
        {"error code with the first piece", standIn, Inject<test::ErrorWithFirstPiece>(20012), 1,
         {kConnected, kSent, kFailed}, {L, B, T, G}, "", 0, true},
        {"error code with the last status, after the audio", standIn, Inject<test::FailsAtEnd>(20012), 1,
         {kConnected, kSent, kCollecting, kFailed}, {L, B, T, G}, "", 0, true},
        {"no address with a length between pieces", standIn, Inject<test::EmptyFetchBeforeEach>(test::EmptyFetchBeforeEach::NoAddressWithLength), 1,
         then({kConnected}, completed), {L, B, T, G}, "", 1, true},
        {"zero-length pieces between pieces", standIn, Inject<test::EmptyFetchBeforeEach>(test::EmptyFetchBeforeEach::ZeroLengthAtAnAddress), 1,
         then({kConnected}, completed), {L, B, T, G}, "", 1, true},
        {"one-byte pieces", standIn, Inject<test::OneBytePieces>(), 1, then({kConnected}, completed),
         {L, B, T, G}, "", 1, true},
        {"a 64 MiB piece first", standIn, Inject<test::HugePieceFirst>(std::size_t{64} << 20), 1, then({kConnected}, completed),
         {L, B, T, G}, "", 1, true},
        {"a piece taking the audio past what a WAVE image can count", standIn,
         Inject<test::OversizedPiece>(), 1, {kConnected, kSent, kCollecting, "语音过长，超出语音文件的容量"},
         {L, B, T, G}, "", 0, true},
        {"never completes", standIn, Inject<test::NeverCompletes>(), 1,
         {kConnected, kSent, kCollecting, kTimedOut}, {L, B, T, G}, "", 0, true},
    };
    for (const auto& c : cases) ExpectLibraryFaultHandled(c);
}

// The pages a tmpfs needs for `bytes` of file data.
std::size_t Pages(std::size_t bytes) { return (bytes + 4095) / 4096; }

TEST(FaultMatrix, SaveFaults) {
    ASSERT_TRUE(StandInBuilt()) << "no libmsc.so in VW_BUILD_BIN (\"" << test::BuildBin() << "\")";
    using Hook = std::function<void(const std::string&, std::span<const std::uint8_t>)>;
    struct Case {
        std::string name;
        std::string tmpfs;                        // a tmpfs over the program folder; "" for none
        std::function<void(ProgramRun&)> setup;   // after the earlier file is placed
        std::function<Hook(ProgramRun&)> beforeWrite;
        Names saved;
        Names others;  // entries the setup made
    };
    // The tmpfs resized just before the write: the earlier file's page and
    // the image's pages, less `short` of them.
    auto resizeShortBy = [](std::size_t shortPages) {
        return [shortPages](ProgramRun& run) -> Hook {
            return [&run, shortPages](const std::string&, std::span<const std::uint8_t> image) {
                const std::size_t pages = Pages(kEarlierBytes.size()) + Pages(image.size()) - shortPages;
                ASSERT_TRUE(run.mount->Remount(0, "size=" + std::to_string(pages * 4096)));
            };
        };
    };
    auto failing = [](void (*arm)(int), int nth) {
        return [arm, nth](ProgramRun&) -> Hook {
            return [arm, nth](const std::string&, std::span<const std::uint8_t>) { arm(nth); };
        };
    };
    const Bytes kOtherBytes = {1, 2, 3};
    const std::vector<Case> cases = {
        {"a file of the same name", "", {}, {}, {Copy(2)}, {}},
        {"the next names held by a file, a folder and a dangling link", "",
         [&](ProgramRun& run) {
             std::ofstream(run.folder.path / Copy(2), std::ios::binary).write("\1\2\3", 3);
             std::filesystem::create_directory(run.folder.path / Copy(3));
             std::filesystem::create_symlink("nowhere.wav", run.folder.path / Copy(4));
         },
         {}, {Copy(5)}, {Copy(2), Copy(3), Copy(4)}},
        {"read-only mount", "size=1m",
         [](ProgramRun& run) { ASSERT_TRUE(run.mount->Remount(MS_RDONLY)); }, {}, {}, {}},
        {"full tmpfs", "size=8k", {}, {}, {}, {}},
        {"tmpfs full at the image's last block", "size=1m", {}, resizeShortBy(1), {}, {}},
        {"tmpfs with room for the image exactly", "size=1m", {}, resizeShortBy(0), {Copy(2)}, {}},
        {"no inode left", "size=1m,nr_inodes=2", {}, {}, {}, {}},
        {"final fsync fails", "", {}, failing(test::FailFsyncCall, 1), {}, {}},
        {"final close fails", "", {}, failing(test::FailCloseCall, 1), {}, {}},
        {"the folder's fsync fails once the file is in place", "", {}, failing(test::FailFsyncCall, 2),
         {Copy(2)}, {}},
    };
    Names skipped;
    for (const auto& c : cases) {
        if (!c.tmpfs.empty() && !test::CanMount()) {
            skipped.push_back(c.name);
            continue;
        }
        ProgramRun run(test::BuildBin(), {}, c.tmpfs);
        if (c.setup) c.setup(run);
        if (c.beforeWrite) run.platform.beforeWrite = c.beforeWrite(run);
        run.Request("你好，世界。");
        test::ClearFileFaults();

        EXPECT_EQ(run.errorBox, "") << c.name;
        EXPECT_EQ(run.platform.StatusText(), c.saved.empty() ? kDone : kSaved) << c.name;
        EXPECT_EQ(run.platform.playedImages.size(), 1u) << c.name;
        EXPECT_EQ(run.platform.EditText(编辑框1), run.typed) << c.name;
        ExpectFilesAndSession(run, c.saved, true, c.name, c.others);
        if (!c.others.empty()) {
            EXPECT_EQ(run.folder.Read(Copy(2)), kOtherBytes) << c.name;
            EXPECT_FALSE(std::filesystem::exists(run.folder.path / "nowhere.wav")) << c.name;
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "no mount namespace here; not run: " << skipped.size() << " rows";
}

TEST(FaultMatrix, InputFaults) {
    ASSERT_TRUE(StandInBuilt()) << "no libmsc.so in VW_BUILD_BIN (\"" << test::BuildBin() << "\")";
    const Names completed = {kSent, kCollecting, kDone, kSaved};
    const std::string plain = "普通格式文本";
    const std::string ssml = "ssml格式文本";
    std::string tenMegabytes;
    while (tenMegabytes.size() + 21 <= 10'000'000) tenMegabytes += "今天天气很好。";
    struct Case {
        std::string name;
        std::string encoding;  // item of the text encoding list
        std::string textType;  // item of the text type list
        std::string text;
        Names statuses;        // of this request, collapsed
        std::optional<std::uint32_t> bytesSent{};
        bool closeAfterFirstPiece = false;
    };
    const std::vector<Case> cases = {
        {"empty", "GB2312", plain, "", {kNoText}},
        {"spaces and full-width spaces only", "GB2312", plain, " 　  　", {kNoText}},
        {"line breaks only", "GB2312", plain, "\r\n\r\n", completed, 4},
        {"10 MB of text, window closed while it is spoken", "GB2312", plain, tenMegabytes, {kSent, kCollecting},
         static_cast<std::uint32_t>(tenMegabytes.size() / 21 * 14), true},
        // Every encoding: what it cannot carry is refused before the library
        // is asked; what it can reaches the stand-in and is spoken.
        {"AUTO refuses an emoji", "AUTO", plain, "你好😀", {kUnrepresentable}},
        {"GB2312 refuses an emoji", "GB2312", plain, "你好😀", {kUnrepresentable}},
        {"GBK refuses an emoji", "GBK", plain, "你好😀", {kUnrepresentable}},
        {"BIG5 refuses a simplified character", "BIG5", plain, "你们好", {kUnrepresentable}},
        {"BIG5 refuses an emoji", "BIG5", plain, "你好😀", {kUnrepresentable}},
        {"AUTO carries GBK", "AUTO", plain, "你们好", completed, 6},
        {"GB2312 carries GBK", "GB2312", plain, "你们好", completed, 6},
        {"GBK carries GBK", "GBK", plain, "你们好", completed, 6},
        {"BIG5 carries traditional", "BIG5", plain, "你好", completed, 4},
        {"UNICODE carries an emoji", "UNICODE", plain, "你们好😀", completed, 10},
        {"GB18030 carries an emoji", "GB18030", plain, "你们好😀", completed, 10},
        {"UTF8 carries an emoji", "UTF8", plain, "你们好😀", completed, 13},
        // Invalid SSML ends with a status, never a hang.
        {"SSML: unclosed tags", "UTF8", ssml, "<speak><prosody rate=\"fast\">你好<break time=\"500ms\">", completed},
        {"SSML: stray brackets", "UTF8", ssml, "<<你好>> </> <", completed},
        {"SSML: bad attribute values", "UTF8", ssml,
         "<speak><break time=\"-5s\"/><prosody volume=\"loud!!\" rate=\"x\">你好</prosody></speak>", completed},
        {"SSML: unknown tag and entities", "UTF8", ssml, "&bogus; <foo bar=baz>你好</foo> &#xFFFFFFF;", completed},
        {"SSML: tags only", "UTF8", ssml, "<speak></speak>", completed},
        {"SSML: 5000 nested tags", "UTF8", ssml, [] {
             std::string deep;
             for (int i = 0; i < 5000; ++i) deep += "<prosody rate=\"fast\">";
             return deep + "你好";
         }(), completed},
    };
    for (const auto& c : cases) {
        ProgramRun run(test::BuildBin());
        run.Request("你好");
        const std::string first = run.app.sessionIdentifier;
        ASSERT_FALSE(first.empty()) << c.name;
        const std::size_t statusesBefore = run.platform.statusHistory.size();
        const std::size_t callsBefore = run.speech.calls.size();

        run.Pick(组合框_文本编码, c.encoding);
        run.Pick(组合框_文本类型, c.textType);
        if (c.closeAfterFirstPiece) run.speech.afterNextPiece = [&run] { run.platform.CloseMainWindow(); };
        run.Request(c.text);

        const Names statuses(run.platform.statusHistory.begin() + statusesBefore, run.platform.statusHistory.end());
        EXPECT_EQ(run.errorBox, "") << c.name;
        EXPECT_EQ(Collapsed(statuses), c.statuses) << c.name;
        EXPECT_EQ(run.platform.EditText(编辑框1), run.typed) << c.name;
        const bool reachedLibrary = c.statuses.front() == kSent;
        EXPECT_EQ(run.speech.calls.size() > callsBefore, reachedLibrary) << c.name;
        EXPECT_EQ(run.app.sessionIdentifier != first, reachedLibrary) << c.name;
        if (c.bytesSent) {
            const auto& put = run.speech.calls.at(callsBefore + 2);
            EXPECT_EQ(put.function, T) << c.name;
            EXPECT_EQ(put.length, *c.bytesSent) << c.name;
        }
        const bool saved = c.statuses.back() == kSaved;
        ExpectFilesAndSession(run, saved ? Copies(2) : Copies(1), true, c.name);
    }
}

}  // namespace
}  // namespace vw
