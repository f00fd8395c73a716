// The fault matrix: the whole program (window load, login, requests) on the
// fake window with the real stand-in library behind a fault-injecting
// wrapper, one table per family of faults: the library's, the save's and the
// input's. Every row starts with an earlier sound file of the name the next
// save would take, and checks the status texts shown, the error box, the
// files in the program's folder (names and bytes), the edit box text and the
// session the program holds.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/controls.h"
#include "app/main_window_description.h"
#include "file_faults.h"
#include "library_fault_platform.h"
#include "private_mount.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::LibraryFault;
using test::LibraryFaultPlatform;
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

// One program run: a program folder holding the earlier file (on a tmpfs
// when `tmpfs` gives its options), the program started on the platform, and
// the error box that ended it, if one did.
struct ProgramRun {
    test::TempFolder folder;
    std::optional<test::Mount> mount;
    LibraryFaultPlatform platform;
    App app{platform};
    std::string errorBox;
    std::string typed;  // what the edit box should hold

    explicit ProgramRun(const std::string& libraryFolder, test::InjectedFault fault = {},
                        const std::string& tmpfs = "")
        : platform(libraryFolder) {
        platform.fault = fault;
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
        const auto& items = platform.Control(list).items;
        const auto at = std::find(items.begin(), items.end(), item);
        ASSERT_NE(at, items.end()) << item;
        platform.UserPick(list, static_cast<int>(at - items.begin()));
    }
};

// What every row checks once the program has run: the earlier file intact,
// `newFiles` more files in the order saved, each exactly a played image
// whose header tells its length, the last image holding exactly the audio
// the library handed out, nothing else in the folder, and the held session
// the last one the library gave.
void ExpectFilesAndSession(const ProgramRun& run, int newFiles, bool holdsSession, const std::string& name) {
    Names names = {kEarlier};
    for (int n = 2; n < 2 + newFiles; ++n) names.push_back(Copy(n));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(run.folder.Names(), names) << name;
    EXPECT_EQ(run.folder.Read(kEarlier), kEarlierBytes) << name;

    const auto& played = run.platform.playedImages;
    ASSERT_EQ(played.size(), static_cast<std::size_t>(newFiles)) << name;
    for (int n = 0; n < newFiles; ++n) {
        const Bytes saved = run.folder.Read(Copy(n + 2));
        EXPECT_TRUE(saved == played[n]) << name << ": file " << n + 2 << " is not the played image";
        ASSERT_GE(saved.size(), 44u) << name;
        EXPECT_EQ(Le32(saved, 4), saved.size() - 8) << name;
        EXPECT_EQ(Le32(saved, 40), saved.size() - 44) << name;
    }
    if (newFiles > 0) {
        const auto& last = played.back();
        EXPECT_TRUE(Bytes(last.begin() + 44, last.end()) == run.platform.delivered)
            << name << ": audio lost or added (" << last.size() - 44 << " bytes played, "
            << run.platform.delivered.size() << " handed out)";
    }
    EXPECT_EQ(run.app.sessionIdentifier, run.platform.lastIdentifier) << name;
    EXPECT_EQ(!run.app.sessionIdentifier.empty(), holdsSession) << name;
}

std::string FixtureFolder(const std::string& name) { return std::string(VW_FIXTURES_DIR) + "/" + name; }

TEST(FaultMatrix, LibraryFaults) {
    ASSERT_FALSE(test::BuildBin().empty()) << "VW_BUILD_BIN is not set";
    const std::string standIn = test::BuildBin();
    const Names completed = {kSent, kCollecting, kDone, kSaved};
    auto then = [](Names head, const Names& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        std::string name;
        std::string libraryFolder;
        test::InjectedFault fault;
        int requests;
        Names statuses;  // collapsed
        Names calls;     // collapsed
        std::string errorBox;
        int newFiles;
        bool holdsSession;
    };
    const std::vector<Case> cases = {
        {"no library", FixtureFolder("empty"), {}, 1, {}, {L}, Missing(L), 0, false},
        {"no MSPLogin", FixtureFolder("without_MSPLogin"), {}, 1, {}, {L}, Missing(L), 0, false},
        {"no QTTSSessionBegin", FixtureFolder("without_QTTSSessionBegin"), {}, 1, {kConnected}, {L, B},
         Missing(B), 0, false},
        {"no QTTSTextPut", FixtureFolder("without_QTTSTextPut"), {}, 1, {kConnected}, {L, B, T}, Missing(T), 0,
         true},
        {"no QTTSAudioGet", FixtureFolder("without_QTTSAudioGet"), {}, 1, {kConnected, kSent}, {L, B, T, G},
         Missing(G), 0, true},
        {"no QTTSSessionEnd: the second request ends the program", FixtureFolder("without_QTTSSessionEnd"), {},
         2, then({kConnected}, completed), {L, B, T, G, E}, Missing(E), 1, true},
        {"login refused", standIn, {LibraryFault::LoginRefused, 1, 20001}, 1, then({kLoginFailed}, completed),
         {L, B, T, G}, "", 1, true},
        {"begin gives none, then a request", standIn, {LibraryFault::BeginGivesNone, 1, 0}, 2,
         then({kConnected, kNoSession}, completed), {L, B, T, G}, "", 1, true},
        {"begin gives an empty text, then a request", standIn, {LibraryFault::BeginGivesEmpty, 1, 0}, 2,
         then({kConnected, kNoSession}, completed), {L, B, T, G}, "", 1, true},
        {"text refused, then a request", standIn, {LibraryFault::TextRefused, 1, 20008}, 2,
         then({kConnected, kTextRefused}, completed), {L, B, T, E, B, T, G}, "", 1, true},
        {"session end fails: the next session begins all the same", standIn,
         {LibraryFault::SessionEndFails, 1, 20006}, 2, then(then({kConnected}, completed), completed),
         {L, B, T, G, E, B, T, G}, "", 2, true},
        {"error code with the first piece", standIn, {LibraryFault::ErrorWithPiece, 1, 20012}, 1,
         {kConnected, kSent, kFailed}, {L, B, T, G}, "", 0, true},
        {"error code with the last status, after the audio", standIn, {LibraryFault::FailsAtEnd, 1, 20012}, 1,
         {kConnected, kSent, kCollecting, kFailed}, {L, B, T, G}, "", 0, true},
        {"no address with a length between pieces", standIn, {LibraryFault::NullAddressWithLength}, 1,
         then({kConnected}, completed), {L, B, T, G}, "", 1, true},
        {"zero-length pieces between pieces", standIn, {LibraryFault::ZeroLengthPieces}, 1,
         then({kConnected}, completed), {L, B, T, G}, "", 1, true},
        {"one-byte pieces", standIn, {LibraryFault::OneBytePieces}, 1, then({kConnected}, completed),
         {L, B, T, G}, "", 1, true},
        {"a 64 MiB piece first", standIn, {LibraryFault::HugePiece, 1}, 1, then({kConnected}, completed),
         {L, B, T, G}, "", 1, true},
        {"never completes", standIn, {LibraryFault::NeverCompletes}, 1,
         {kConnected, kSent, kCollecting, kTimedOut}, {L, B, T, G}, "", 0, true},
    };
    const std::string text = "你好，世界。";
    for (const auto& c : cases) {
        ProgramRun run(c.libraryFolder, c.fault);
        for (int i = 0; i < c.requests; ++i) run.Request(text);

        EXPECT_EQ(run.errorBox, c.errorBox) << c.name;
        EXPECT_EQ(Collapsed(run.platform.statusHistory), c.statuses) << c.name;
        EXPECT_EQ(Collapsed(run.platform.library.FunctionsCalled()), c.calls) << c.name;
        EXPECT_EQ(run.platform.EditText(编辑框1), run.typed) << c.name;
        ExpectFilesAndSession(run, c.newFiles, c.holdsSession, c.name);
    }
}

}  // namespace
}  // namespace vw
