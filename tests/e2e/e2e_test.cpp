// The built executable used as a user uses it: copied with a speech library
// into a folder of its own, started on an X server, driven with real mouse
// clicks and key presses at the places the window description gives. It
// shows itself centred, saves a sound whose header and length match the
// settings, plays exactly that sound, sends the chosen engine, voice and
// format to the library, shows in its status bar that it waits while the
// library is late, ends with 0 on Esc, and without a library ends with 255
// once its error box is closed.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/main_window_description.h"
#include "desktop.h"
#include "wait.h"

namespace vw::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kTitle[] = "[青砚工具箱]声线工坊V1.1";
constexpr int kWidth = 475;
constexpr int kHeight = 446;
// Generous, as the sanitizer build starts and synthesises several times
// slower; every wait ends as soon as what it waits for is there.
constexpr std::chrono::seconds kLimit{120};
// A program run makes several such waits.
constexpr std::chrono::seconds kProgramLimit{600};

std::string Session(std::string_view engine, std::string_view voice, std::string_view format) {
    return "ssm=1,ent=" + std::string(engine) + ",vcn=" + std::string(voice) +
           ",spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,auf=" + std::string(format);
}

// ---- the window as described ----

const ControlDescription& Described(std::string_view name) {
    for (const auto& c : MainWindowDescription().controls) {
        if (c.name == name) return c;
    }
    throw std::logic_error("no control named " + std::string(name));
}

// A control's place in the window; the group box's children are placed in it.
Rect InWindow(std::string_view name) {
    const ControlDescription& c = Described(name);
    Rect r{c.x, c.y, c.width, c.height};
    for (ControlNumber parent = c.parent; parent != 0;) {
        const auto& controls = MainWindowDescription().controls;
        const auto p = std::find_if(controls.begin(), controls.end(),
                                    [parent](const ControlDescription& d) { return d.number == parent; });
        r.x += p->x;
        r.y += p->y;
        parent = p->parent;
    }
    return r;
}

// The Tab presses that move the focus from one control to the other.
std::vector<std::string> TabsFromTo(std::string_view from, std::string_view to) {
    std::vector<int> orders;
    for (const auto& c : MainWindowDescription().controls) {
        if (c.tabOrder > 0) orders.push_back(c.tabOrder);
    }
    std::sort(orders.begin(), orders.end());
    const auto rank = [&](std::string_view name) {
        return static_cast<int>(std::find(orders.begin(), orders.end(), Described(name).tabOrder) - orders.begin());
    };
    const int n = static_cast<int>(orders.size());
    return std::vector<std::string>(static_cast<std::size_t>((rank(to) - rank(from) + n) % n), "Tab");
}

// ---- files ----

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// A 16-bit mono PCM WAVE file at `rate` whose sizes agree with its length.
void ExpectWaveFile(const std::vector<std::uint8_t>& file, std::uint32_t rate, const std::string& name) {
    ASSERT_GT(file.size(), 44u) << name << ": no audio after the header";
    const auto text = [&](std::size_t at, std::size_t n) { return std::string(file.begin() + at, file.begin() + at + n); };
    EXPECT_EQ(text(0, 4), "RIFF") << name;
    EXPECT_EQ(Le(file, 4, 4), file.size() - 8) << name << ": RIFF size";
    EXPECT_EQ(text(8, 8), "WAVEfmt ") << name;
    EXPECT_EQ(Le(file, 16, 4), 16u) << name << ": format chunk size";
    EXPECT_EQ(Le(file, 20, 2), 1u) << name << ": PCM";
    EXPECT_EQ(Le(file, 22, 2), 1u) << name << ": channels";
    EXPECT_EQ(Le(file, 24, 4), rate) << name << ": samples per second";
    EXPECT_EQ(Le(file, 28, 4), rate * 2) << name << ": bytes per second";
    EXPECT_EQ(Le(file, 32, 2), 2u) << name << ": block align";
    EXPECT_EQ(Le(file, 34, 2), 16u) << name << ": bits per sample";
    EXPECT_EQ(text(36, 4), "data") << name;
    EXPECT_EQ(Le(file, 40, 4), file.size() - 44) << name << ": data size";
    EXPECT_EQ(file.size() % 2, 0u) << name << ": whole samples";
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Gbk(std::string_view utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string in(utf8), out(utf8.size() * 2 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t fromLeft = in.size(), toLeft = out.size();
    const bool converted = iconv(cd, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!converted) return "(not representable in GBK)";
    out.resize(out.size() - toLeft);
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) out.push_back(field);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

// ---- a program run ----

enum class Library { StandIn, Recording, None };

// The program copied into a fresh folder with the chosen library beside it
// and started on the test's desktop.
class ProgramRun {
public:
    ProgramRun(Desktop& desktop, Library library, Environment env = {})
        : desktop_(desktop) {
        const std::string bin = BuildBin();
        executable_ = folder_.CopyIn(bin + "/voice-workshop");
        if (library == Library::StandIn) folder_.CopyIn(bin + "/libmsc.so");
        if (library == Library::Recording) {
            folder_.CopyIn(VW_RECORDING_MSC);
            fs::create_directory(Folder() + "/real");
            fs::copy_file(bin + "/libmsc.so", Folder() + "/real/libmsc.so");
        }
        for (const auto& [key, value] : desktop.Environment()) env.emplace(key, value);
        process_ = std::make_unique<Process>(Command{{executable_}, env}, kProgramLimit);
    }

    std::string Folder() const { return folder_.path.string(); }
    Process& Program() { return *process_; }

    // Waits for the main window; false when it does not come.
    bool Shown() {
        const auto found = desktop_.FindWindow(*process_, kTitle, kLimit);
        if (!found) return false;
        window_ = *found;
        place_ = desktop_.Place(window_).value_or(Rect{});
        return true;
    }
    const Rect& Place() const { return place_; }

    void ClickOn(std::string_view control) const {
        const Rect r = InWindow(control);
        desktop_.Click(place_.x + r.x + r.width / 2, place_.y + r.y + r.height / 2);
    }

    // Gives the main window the keyboard focus, as a click on it would.
    void Focus() const { desktop_.Focus(window_); }
    void Keys(const std::vector<std::string>& keys) const { desktop_.Keys(keys); }

    // The dropped-down list of a combo box, once shown; nullopt if none is.
    std::optional<Rect> DroppedList() const {
        return WaitUntil(
            kLimit,
            [&]() -> std::optional<Rect> {
                const auto shown = desktop_.ShownPopups();
                if (shown.empty()) return std::nullopt;
                return desktop_.Place(shown.front());
            },
            Alive());
    }

    bool ListClosed() const {
        return WaitUntil(kLimit, [&] { return desktop_.ShownPopups().empty(); }, Alive());
    }

    // Opens `list` and clicks its item `index` of `count`; "" when done, else
    // what went wrong.
    std::string PickWithMouse(std::string_view list, int index, int count) const {
        ClickOn(list);
        const std::optional<Rect> dropped = DroppedList();
        if (!dropped) return "the list did not drop down";
        if (std::string problem = ShowsItems(*dropped, count); !problem.empty()) return problem;
        // The rows share the list's height evenly; aim at the row's middle.
        desktop_.Click(dropped->x + dropped->width / 2,
                       dropped->y + dropped->height * (2 * index + 1) / (2 * count));
        return ListClosed() ? "" : "the list stayed open after the click";
    }

    // A dropped list of `count` rows (each some 15 to 40 pixels high).
    static std::string ShowsItems(const Rect& dropped, int count) {
        if (dropped.height < 15 * count || dropped.height > 40 * count + 8) {
            std::ostringstream out;
            out << "the dropped list (" << dropped << ") does not show " << count << " rows";
            return out.str();
        }
        return "";
    }

    std::vector<fs::path> SoundFiles() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.size() > 4 && name.front() != '.' &&
                name.compare(name.size() - 4, 4, ".wav") == 0) {
                out.push_back(entry.path());
            }
        }
        return out;
    }

    // The saved sound once it is there (it appears whole, under its name).
    std::optional<fs::path> SavedSound() const {
        return WaitUntil(
            kLimit,
            [&]() -> std::optional<fs::path> {
                const auto files = SoundFiles();
                if (files.empty()) return std::nullopt;
                return files.front();
            },
            Alive());
    }

    std::vector<std::string> Calls() const {
        std::ifstream in(Folder() + "/msc-calls.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::optional<int> CloseWithEsc() {
        Focus();
        Keys({"Escape"});
        return process_->Wait(kLimit);
    }

private:
    std::function<bool()> Alive() const {
        return [process = process_.get()] { return process->Running(); };
    }

    Desktop& desktop_;
    TempFolder folder_;
    std::string executable_;
    std::unique_ptr<Process> process_;
    WindowId window_ = 0;
    Rect place_;
};

class UserDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = &Desktop::Get();
        if (!desktop->Unavailable().empty()) GTEST_SKIP() << desktop->Unavailable();
        ASSERT_FALSE(BuildBin().empty()) << "VW_BUILD_BIN is not set";
        if (!fs::exists(BuildBin() + "/libmsc.so")) GTEST_SKIP() << "no stand-in libmsc.so was built";
    }

    Desktop* desktop = nullptr;
};

// The pixels of `area` once two grabs a moment apart agree.
std::vector<std::uint32_t> SettledGrab(const Desktop& desktop, const Rect& area) {
    std::vector<std::uint32_t> last;
    WaitUntil(10s, [&] {
        std::this_thread::sleep_for(100ms);
        std::vector<std::uint32_t> now = desktop.Grab(area);
        const bool settled = now == last;
        last = std::move(now);
        return settled;
    });
    return last;
}

// ---- the cases ----

TEST_F(UserDesktop, ShowsItselfCentredAndSavesTheSoundItMade) {
    ProgramRun run(*desktop, Library::StandIn);
    ASSERT_TRUE(run.Shown()) << "no window titled " << kTitle;
    const Rect screen = desktop->Screen();
    EXPECT_EQ(run.Place(), (Rect{(screen.width - kWidth) / 2, (screen.height - kHeight) / 2, kWidth, kHeight}))
        << "on a " << screen << " screen";

    run.ClickOn("选择框1");
    run.ClickOn("按钮_开始合成");
    const auto saved = run.SavedSound();
    ASSERT_TRUE(saved) << "no .wav in " << run.Folder();
    const std::string name = saved->filename().string();
    EXPECT_EQ(name.rfind("语音", 0), 0u) << name;
    ExpectWaveFile(ReadAll(*saved), 16000, name);
    EXPECT_EQ(run.SoundFiles().size(), 1u);

    // The window as the user sees it after the synthesis, kept for people to
    // look at; once two grabs agree, the last status text has been drawn.
    const Rect window = run.Place();
    SettledGrab(*desktop, window);
    const std::string png = VW_E2E_ARTIFACTS "/window-after-synthesis.png";
    EXPECT_TRUE(desktop->SavePng(window, png)) << png;
    // The skin's title band runs along the top, under the logo and title.
    const auto pixels = desktop->Grab({window.x, window.y, window.width, 2});
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[1], 0x2b3a4cu) << "title band colour at the window's top left";

    EXPECT_EQ(run.CloseWithEsc(), std::optional<int>(0));
}

// The sink's monitor carries what the program played; the samples that are
// not silence come out exactly as saved, in order. Silence before, after and
// in any gap the sound server might insert is left out of the comparison.
std::vector<std::int16_t> NonSilent(const std::vector<std::int16_t>& samples) {
    std::vector<std::int16_t> out;
    std::copy_if(samples.begin(), samples.end(), std::back_inserter(out), [](std::int16_t s) { return s != 0; });
    return out;
}

TEST_F(UserDesktop, PlaysExactlyTheSoundItSaves) {
    if (!desktop->SoundUnavailable().empty()) GTEST_SKIP() << desktop->SoundUnavailable();
    ProgramRun run(*desktop, Library::StandIn);
    ASSERT_TRUE(run.Shown());
    // A short text keeps the playback short.
    run.ClickOn("编辑框1");
    run.Focus();
    run.Keys({"ctrl+a"});
    desktop->Type("Hello 123");
    run.ClickOn("选择框1");

    TempFolder captureFolder;
    Desktop::Recording recording(*desktop, captureFolder.path.string() + "/sink.raw");
    ASSERT_TRUE(recording.Started()) << "parec did not start recording the null sink";
    run.ClickOn("按钮_开始合成");
    const auto saved = run.SavedSound();
    ASSERT_TRUE(saved);
    const auto file = ReadAll(*saved);
    ExpectWaveFile(file, 16000, "saved");
    ASSERT_GT(file.size(), 44u);
    std::vector<std::int16_t> data((file.size() - 44) / 2);
    std::memcpy(data.data(), file.data() + 44, data.size() * 2);
    const auto expected = NonSilent(data);
    ASSERT_FALSE(expected.empty()) << "the saved sound is all silence";

    // Playback runs in real time; wait until as many sounding samples have
    // come as were saved.
    const auto played = WaitUntil(kLimit + std::chrono::seconds(data.size() / 16000), [&] {
        auto sounding = NonSilent(recording.Samples());
        return sounding.size() >= expected.size() ? std::optional(std::move(sounding)) : std::nullopt;
    });
    ASSERT_TRUE(played) << "the sink carried fewer sounding samples than were saved ("
                        << NonSilent(recording.Samples()).size() << " of " << expected.size() << ")";
    EXPECT_EQ(played->size(), expected.size());
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), played->begin(), played->end());
    EXPECT_TRUE(mismatch.first == expected.end())
        << "the played sound differs from the saved one at sounding sample "
        << (mismatch.first - expected.begin()) << " of " << expected.size();

    EXPECT_EQ(run.CloseWithEsc(), std::optional<int>(0));
}

// What the user chooses before pressing the start button, and what the
// library must be told: the recording library beside the program shows it.
struct Choice {
    const char* id;
    const char* name;
    std::function<std::string(ProgramRun&)> choose;  // "" when the steps went through
    std::string session;
    std::uint32_t rate;
};

void TickAndStart(ProgramRun& run) {
    run.ClickOn("选择框1");
    run.ClickOn("按钮_开始合成");
}

const Choice kChoices[] = {
    {"Nothing", "nothing chosen",
     [](ProgramRun& run) {
         TickAndStart(run);
         return std::string();
     },
     Session("vivi21", "vixr", "audio/L16;rate=16000"), 16000},
    {"EngineAndVoiceWithTheMouse", "中文合成引擎 and 小宇 with the mouse",
     [](ProgramRun& run) {
         std::string problem = run.PickWithMouse("组合框_引擎类型", 0, 3);
         if (problem.empty()) problem = run.PickWithMouse("组合框_发音人", 1, 2);
         TickAndStart(run);
         return problem;
     },
     Session("intp65", "xiaoyu", "audio/L16;rate=16000"), 16000},
    {"EngineVoiceTickAndStartWithTheKeyboard", "英文合成引擎 and henry, the tick and the start with the keyboard",
     [](ProgramRun& run) {
         // From the edit box, which has the focus: Space ticks, Up on a
         // closed list picks the item above, Alt+Down drops a list down,
         // Return takes the highlighted item, Space presses a button.
         run.Focus();
         run.Keys(TabsFromTo("编辑框1", "选择框1"));
         run.Keys({"space"});
         run.Keys(TabsFromTo("选择框1", "组合框_引擎类型"));
         run.Keys({"Up"});
         run.Keys(TabsFromTo("组合框_引擎类型", "组合框_发音人"));
         run.Keys({"alt+Down"});
         const auto dropped = run.DroppedList();
         if (!dropped) return std::string("the voice list did not drop down");
         if (std::string problem = ProgramRun::ShowsItems(*dropped, 2); !problem.empty()) return problem;
         run.Keys({"Down", "Return"});
         if (!run.ListClosed()) return std::string("the voice list stayed open");
         run.Keys(TabsFromTo("组合框_发音人", "按钮_开始合成"));
         run.Keys({"space"});
         return std::string();
     },
     Session("intp65_en", "henry", "audio/L16;rate=16000"), 16000},
    {"EightKilohertzWithTheMouse", "audio/L16;rate=8000 with the mouse",
     [](ProgramRun& run) {
         std::string problem = run.PickWithMouse("组合框_音频格式", 0, 2);
         TickAndStart(run);
         return problem;
     },
     Session("vivi21", "vixr", "audio/L16;rate=8000"), 8000},
};

void PrintTo(const Choice& c, std::ostream* out) { *out << c.name; }

class ChoiceReachesTheLibrary : public UserDesktop, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChoiceReachesTheLibrary, AndTheSavedSound) {
    const Choice& c = GetParam();
    ProgramRun run(*desktop, Library::Recording);
    ASSERT_TRUE(run.Shown()) << c.name;
    ASSERT_EQ(c.choose(run), "") << c.name;
    const auto saved = run.SavedSound();
    ASSERT_TRUE(saved) << c.name << ": no .wav";
    const auto file = ReadAll(*saved);
    ExpectWaveFile(file, c.rate, c.name);
    const auto pieces = ReadAll(run.Folder() + "/msc-audio.raw");
    EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), pieces.begin(), pieces.end()))
        << c.name << ": the data chunk is not the pieces the library handed out";
    EXPECT_EQ(run.CloseWithEsc(), std::optional<int>(0)) << c.name;

    // One login, one session with the chosen settings and the edit box's
    // text in GBK; the session stays open at exit.
    std::vector<std::vector<std::string>> calls;
    for (const auto& line : run.Calls()) {
        auto fields = Fields(line);
        if (fields[0] != "QTTSAudioGet") calls.push_back(std::move(fields));
    }
    const std::string sentence = Gbk(kSampleSentence);
    const std::vector<std::vector<std::string>> expected = {
        {"MSPLogin", "", "", "appid=" VW_APPLICATION_ID, "0"},
        {"QTTSSessionBegin", c.session, "tts-1"},
        {"QTTSTextPut", "tts-1", Hex(sentence), std::to_string(sentence.size()), "", "0"},
    };
    EXPECT_EQ(calls, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Choices, ChoiceReachesTheLibrary, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.id); });

// ---- the status bar as drawn ----

// Where the status bar's first part draws its text, inside its sunken frame,
// on the screen.
Rect StatusTextArea(const Rect& window) {
    const Rect bar = InWindow("状态条1");
    const int partWidth = MainWindowDescription().statusParts.front().width;
    return {window.x + bar.x + 4, window.y + bar.y + 3, partWidth - 8, bar.height - 6};
}

// The right-most column of `pixels` (rows `width` wide) holding a pixel
// unlike the background, the colour most of them have; -1 when none does.
int RightmostInk(const std::vector<std::uint32_t>& pixels, int width) {
    std::map<std::uint32_t, std::size_t> counts;
    for (std::uint32_t p : pixels) ++counts[p];
    if (counts.empty() || width <= 0) return -1;
    const std::uint32_t background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int rightmost = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(width));
        if (pixels[i] != background) rightmost = std::max(rightmost, column);
    }
    return rightmost;
}

// A library whose first piece comes late keeps the window thread in its
// audio call; the status bar meanwhile shows that the text went out
// ("成功发送转换文本，等待返回结果中......"), which reaches further right than
// the login's "已成功连接服务器". Only the text set after the first piece
// ("正在合成语音，请稍候...") could also, so the grab must come before it.
TEST_F(UserDesktop, ShowsTheWaitingTextWhileTheFirstPieceIsLate) {
    ProgramRun run(*desktop, Library::Recording);
    std::ofstream(run.Folder() + "/first-piece-delay-ms") << 3000;
    ASSERT_TRUE(run.Shown());
    const Rect area = StatusTextArea(run.Place());
    const auto connected = SettledGrab(*desktop, area);
    const int connectedEnd = RightmostInk(connected, area.width);
    ASSERT_GE(connectedEnd, 0) << "no status text after login";
    EXPECT_TRUE(desktop->SavePng(area, VW_E2E_ARTIFACTS "/status-connected.png"));

    const auto logged = [&](std::string_view prefix) {
        const auto calls = run.Calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    run.ClickOn("按钮_开始合成");
    const auto alive = [&] { return run.Program().Running(); };
    ASSERT_TRUE(WaitUntil(kLimit, [&] { return logged("FirstPieceDelay\tbegins"); }, alive))
        << "the library was not asked for audio";
    // Drawn before the library was asked; the X server may show it a moment later.
    const bool waiting = WaitUntil(2s, [&] { return RightmostInk(desktop->Grab(area), area.width) > connectedEnd; });
    ASSERT_FALSE(logged("FirstPieceDelay\tends")) << "the first piece came before the status bar was looked at";
    EXPECT_TRUE(desktop->SavePng(area, VW_E2E_ARTIFACTS "/status-waiting.png"));
    EXPECT_TRUE(waiting) << "while the library held the first piece back, the status part still showed "
                            "what it showed before the click (text ending at column "
                         << connectedEnd << ")";
    EXPECT_EQ(run.CloseWithEsc(), std::optional<int>(0));
}

TEST_F(UserDesktop, WithoutTheLibraryTheErrorBoxClosedByAClickEndsItWith255) {
    ASSERT_EQ(Capture({"sh", "-c", "/sbin/ldconfig -p | grep -F libmsc.so"}, {}), "")
        << "a libmsc.so on the system's search path would be found";
    ProgramRun run(*desktop, Library::None, {{"LD_LIBRARY_PATH", ""}});
    const auto box = desktop->FindWindow(run.Program(), "错误", kLimit);
    ASSERT_TRUE(box) << "no error box";
    EXPECT_TRUE(run.Program().Running()) << "the box waits for the user";
    // Its one button, OK, sits at the bottom right, 12 pixels in from both
    // edges (about 80 x 24 pixels).
    const Rect place = desktop->Place(*box).value_or(Rect{});
    desktop->Click(place.x + place.width - 12 - 40, place.y + place.height - 12 - 12);
    EXPECT_EQ(run.Program().Wait(kLimit), std::optional<int>(255));
}

}  // namespace
}  // namespace vw::test
