// The player against a real sound server, the test program's own
// (tests/support/harness/servers.h). Each test loads a 16 kHz mono null sink of its own (so tests
// may run side by side), makes it the player's device through PULSE_SINK,
// records the sink's monitor with parec and counts the streams playing into
// it with pactl; tests wait on what they can see there, never a fixed time.
#include "platform/sound_player.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "servers.h"
#include "subprocess.h"
#include "wait.h"

namespace vw {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Any bytes as an image, well formed or not, for the player to judge.
WaveImage ImageOf(const Bytes& bytes) {
    // malloc gets at least one byte, so an empty input still yields a block while the image
    // records the true size 0. A failed malloc becomes bad_alloc.
    MallocBlock block(static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size())));
    if (!block) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    return WaveImage(std::move(block), bytes.size());
}
using Clock = std::chrono::steady_clock;

constexpr int kRate = 16000;

// Builds a 44-byte header: RIFF, WAVE, a 16-byte fmt chunk for mono 16-bit at 16 kHz, and a data
// chunk, followed by the samples. formatTag and blockAlign may be set to values a player should
// refuse, and oddTail adds one byte counted in the data length. For 8,000 samples, the data length
// is 16,000 and the RIFF size 16,036.
WaveImage WaveOf(const std::vector<std::int16_t>& samples, std::uint16_t formatTag = 1, std::uint16_t blockAlign = 2,
                 bool oddTail = false) {
    const std::uint32_t length = static_cast<std::uint32_t>(samples.size() * 2 + (oddTail ? 1 : 0));
    Bytes out;
    auto put = [&](std::uint32_t v, int width) {
        // Writes v's low width bytes, lowest first, the little-endian order RIFF uses.
        for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    // The RIFF size covers everything after its own eight bytes: the 36 header bytes from WAVE on,
    // plus the data.
    tag("RIFF"), put(length + 36, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(formatTag, 2), put(1, 2);
    put(kRate, 4), put(kRate * 2, 4), put(blockAlign, 2), put(16, 2), tag("data"), put(length, 4);
    for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
    if (oddTail) out.push_back(0x7F);
    return ImageOf(out);
}

// pactl's output, its errors left out.
std::string Pactl(const std::vector<std::string>& args) {
    test::Command pactl{{"pactl"}, {}, "", true};
    pactl.argv.insert(pactl.argv.end(), args.begin(), args.end());
    return test::Run(pactl).output;
}

// parec on a sink's monitor, collecting samples on a thread of its own.
class MonitorCapture {
public:
    // parec streams the sink's monitor as raw 16-bit little-endian mono at 16 kHz. The reader
    // thread owns the pipe's end and turns it into samples until the pipe closes.
    explicit MonitorCapture(const std::string& sink) {
        const test::Command parec{{"parec", "--device=" + sink + ".monitor", "--raw", "--format=s16le",
                                   "--rate=16000", "--channels=1", "--latency-msec=10"},
                                  {},
                                  "",
                                  true};
        parec_ = std::make_unique<test::Process>(parec, std::chrono::seconds(300), test::Process::Output::Piped);
        reader_ = std::thread([this, fd = parec_->TakeOutput()] {
            Bytes pending;
            char buffer[4096];
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                pending.insert(pending.end(), buffer, buffer + n);
                std::lock_guard lock(mutex_);
                // Only whole samples are taken. After reads totalling 4,097 bytes, 4,096 become
                // 2,048 samples and the odd byte waits in pending for the next read.
                std::size_t whole = pending.size() / 2 * 2;
                for (std::size_t i = 0; i < whole; i += 2)
                    samples_.push_back(static_cast<std::int16_t>(pending[i] | (pending[i + 1] << 8)));
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
            }
            close(fd);
        });
    }
    ~MonitorCapture() {
        parec_.reset();  // ends the reader: the pipe closes
        // Joining first would hang, since read returns 0 only once parec is gone.
        reader_.join();
    }
    // Returns a copy under the lock, so callers can inspect it while the reader keeps appending.
    std::vector<std::int16_t> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // Polls until `done` holds for the samples so far, for at most `limit`.
    bool WaitFor(const std::function<bool(const std::vector<std::int16_t>&)>& done,
                 std::chrono::milliseconds limit = 10s) {
        return test::WaitUntil(limit, [&] { return done(Samples()); });
    }

private:
    std::unique_ptr<test::Process> parec_;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::int16_t> samples_;
};

std::size_t CountIf(const std::vector<std::int16_t>& samples, std::initializer_list<std::int16_t> values) {
    return static_cast<std::size_t>(std::count_if(samples.begin(), samples.end(), [&](std::int16_t s) {
        return std::find(values.begin(), values.end(), s) != values.end();
    }));
}

// Counts the zero samples at the end, back to the last non-zero one; all of them when every sample
// is zero.
std::size_t TrailingSilence(const std::vector<std::int16_t>& samples) {
    return static_cast<std::size_t>(
        std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t v) { return v != 0; }) - samples.rbegin());
}

// Only newline-ended lines are kept; text after the last newline is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The tab-separated field `n` of a line of "pactl list short".
std::string Field(const std::string& line, int n) {
    // Skips n tabs; if the line has fewer, the field is empty. For the last field find gives npos,
    // so substr runs to the line's end.
    std::size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; ++i) {
        start = line.find('\t', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return line.substr(start, line.find('\t', start) - start);
}

class SoundPlayerOnServer : public ::testing::Test {
protected:
    void SetUp() override {
        const test::Server& server = test::OwnSoundServer();
        // Without an own server, the test is skipped with the reason the harness gives.
        if (server.address.empty()) GTEST_SKIP() << server.unavailable;
        // For the player, pactl and parec alike.
        setenv("PULSE_SERVER", server.address.c_str(), 1);
        sink_ = "vw_test_" + std::to_string(getpid());
        // load-module prints the new module's index, which is kept for unloading in TearDown.
        module_ = Pactl({"load-module", "module-null-sink", "sink_name=" + sink_, "rate=16000", "channels=1",
                         "format=s16le", "norewinds=1"});
        // Trailing newline and spaces are cut. For blank output, find_last_not_of gives npos, npos
        // + 1 wraps to 0, and the text becomes empty, failing the assertion.
        module_.erase(module_.find_last_not_of("\n ") + 1);
        ASSERT_FALSE(module_.empty()) << "the server refused a null sink";
        // Field 0 of a sink line is its index and field 1 its name; the index is what sink-input
        // lines refer to.
        for (const std::string& line : Lines(Pactl({"list", "short", "sinks"}))) {
            if (Field(line, 1) == sink_) sinkIndex_ = Field(line, 0);
        }
        ASSERT_FALSE(sinkIndex_.empty()) << sink_ << " is not among the sinks";
        setenv("PULSE_SINK", sink_.c_str(), 1);
        capture_ = std::make_unique<MonitorCapture>(sink_);
        // The monitor delivers silence once attached: wait for it, so nothing played is missed.
        ASSERT_TRUE(capture_->WaitFor([](const auto& s) { return s.size() >= kRate / 10; }))
            << "parec delivered nothing from " << sink_ << ".monitor";
    }
    void TearDown() override {
        // The capture goes first, so parec leaves the sink before the module is unloaded.
        capture_.reset();
        unsetenv("PULSE_SINK");
        if (!module_.empty()) Pactl({"unload-module", module_});
    }

    // Streams playing into our sink now, as the server sees them.
    std::size_t LiveStreams() {
        // Field 1 of a sink-input line is the index of the sink it plays into.
        const auto lines = Lines(Pactl({"list", "short", "sink-inputs"}));
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return Field(l, 1) == sinkIndex_; }));
    }

    // Waits until no stream plays into the sink and a tenth of a second of
    // silence has followed, so that everything played has been captured.
    bool WaitUntilQuiet(std::chrono::milliseconds limit = 10s) {
        return test::WaitUntil(
            limit, [&] { return LiveStreams() == 0 && TrailingSilence(capture_->Samples()) >= kRate / 10; });
    }

    std::string sink_;
    std::string sinkIndex_;
    std::string module_;
    std::unique_ptr<MonitorCapture> capture_;
};

TEST_F(SoundPlayerOnServer, PlaysTheDataChunkOnceByteForByte) {
    // Half a second, 8,000 samples, from a linear congruential sequence. Since 1 + (x >> 16) %
    // 30000 lies in 1..30000, the first non-zero captured sample marks where the sound starts.
    std::vector<std::int16_t> pattern(kRate / 2);
    std::uint32_t x = 12345;
    for (auto& s : pattern) {
        x = x * 1103515245u + 12345u;
        s = static_cast<std::int16_t>(1 + (x >> 16) % 30000);  // never silence
    }
    SoundPlayer player;
    {
        const WaveImage image = WaveOf(pattern, 1, 2, /*oddTail=*/true);
        ASSERT_TRUE(player.Play(image));
    }  // the caller's reference is gone: the player keeps its own
    // A quarter second, 4,000 samples, captured after the sound, where a repeat or the odd byte
    // would show.
    const std::size_t tail = kRate / 4;
    auto firstSound = [](const std::vector<std::int16_t>& s) {
        return static_cast<std::size_t>(std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) -
                                        s.begin());
    };
    // Waits until the capture reaches past the sound plus the tail.
    ASSERT_TRUE(capture_->WaitFor([&](const auto& s) { return s.size() >= firstSound(s) + pattern.size() + tail; }))
        << "the sound did not arrive whole";
    const std::vector<std::int16_t> captured = capture_->Samples();
    const std::size_t start = firstSound(captured);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), captured.begin() + static_cast<std::ptrdiff_t>(start)))
        << "captured samples differ from the data chunk";
    EXPECT_TRUE(std::all_of(captured.begin() + static_cast<std::ptrdiff_t>(start + pattern.size()), captured.end(),
                            [](std::int16_t v) { return v == 0; }))
        << "something followed the sound (the odd byte, or a repeat)";
}

TEST_F(SoundPlayerOnServer, OverlappingSoundsBothPlayWhole) {
    // Constant levels mix by addition, so each sound's samples can be counted in the mix.
    const std::vector<std::int16_t> first(kRate * 3, 1000), second(kRate / 2, 100);
    auto firstCount = [](const auto& s) { return CountIf(s, {1000, 1100}); };
    auto secondCount = [](const auto& s) { return CountIf(s, {100, 1100}); };
    SoundPlayer player;
    ASSERT_TRUE(player.Play(WaveOf(first)));
    // The second sound starts only once 1,600 samples of the first are heard, so the two overlap.
    ASSERT_TRUE(capture_->WaitFor([&](const auto& s) { return firstCount(s) >= kRate / 10; }))
        << "the first sound did not start";
    // One stream per sound: only the first is playing here.
    EXPECT_EQ(LiveStreams(), 1u);
    ASSERT_TRUE(player.Play(WaveOf(second)));
    EXPECT_TRUE(capture_->WaitFor([&](const auto& s) {
        return firstCount(s) >= first.size() && secondCount(s) >= second.size();
    }));
    ASSERT_TRUE(WaitUntilQuiet()) << "a stream still plays after both sounds";
    const std::vector<std::int16_t> captured = capture_->Samples();
    // Exact counts show each sound played whole and only once.
    EXPECT_EQ(firstCount(captured), first.size());
    EXPECT_EQ(secondCount(captured), second.size());
    EXPECT_GT(CountIf(captured, {1100}), 0u) << "the sounds did not overlap";
    EXPECT_EQ(CountIf(captured, {0, 100, 1000, 1100}), captured.size()) << "a sample is neither, nor their sum";
}

TEST_F(SoundPlayerOnServer, StoppingEndsALongSoundAtOnce) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<SoundPlayer>&)> stop;
    };
    // StopAll and destroying the player must both end playback.
    const Case cases[] = {
        {"StopAll", [](auto& player) { player->StopAll(); }},
        {"destructor", [](auto& player) { player.reset(); }},
    };
    const std::vector<std::int16_t> tenSeconds(kRate * 10, 500);
    for (const Case& c : cases) {
        auto player = std::make_unique<SoundPlayer>();
        ASSERT_TRUE(player->Play(WaveOf(tenSeconds))) << c.name;
        // Samples at 500 left by the previous case are counted first, so this case measures only
        // its own.
        const std::size_t before = CountIf(capture_->Samples(), {500});
        // A quarter second, 4,000 samples, proves the sound plays before the stop.
        ASSERT_TRUE(capture_->WaitFor([&](const auto& s) { return CountIf(s, {500}) >= before + kRate / 4; }))
            << c.name;
        const auto stopAt = Clock::now();
        c.stop(player);
        // Neither way of stopping may wait out the ten-second sound.
        EXPECT_LT(Clock::now() - stopAt, 2s) << c.name << " waited for the sound";
        EXPECT_TRUE(WaitUntilQuiet()) << c.name << ": still playing after the stop";
        // Counting from before, fewer than half of the 160,000 samples may have been captured, so
        // playback ended well short of its ten seconds.
        EXPECT_LT(CountIf(capture_->Samples(), {500}) - before, tenSeconds.size() / 2)
            << c.name << ": played on after the stop";
    }
}

TEST_F(SoundPlayerOnServer, RefusedFormatPlaysNothingAndSaysNothing) {
    struct Case {
        const char* name;
        std::uint16_t formatTag;
        std::uint16_t blockAlign;
    };
    const std::vector<std::int16_t> samples(kRate / 4, 700);
    // A format tag other than PCM's 1, and a block align of 3 where one mono 16-bit frame is 2
    // bytes.
    for (const Case& c : {Case{"MPEG layer 3 tag", 0x55, 2}, Case{"block align not one frame", 1, 3}}) {
        SoundPlayer player;
        testing::internal::CaptureStderr();
        // Play accepts these images and returns true, yet nothing may reach stderr and no sample
        // of 700 may be heard.
        EXPECT_TRUE(player.Play(WaveOf(samples, c.formatTag, c.blockAlign))) << c.name;
        std::this_thread::sleep_for(300ms);
        player.StopAll();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(CountIf(capture_->Samples(), {700}), 0u) << c.name;
    }
}

// No server is needed here: Play returns false on an empty data chunk and on 64 zero bytes with no
// RIFF tag.
TEST(SoundPlayer, RefusesWhatTheChunkWalkRefuses) {
    SoundPlayer player;
    EXPECT_FALSE(player.Play(WaveOf({}))) << "empty data";
    EXPECT_FALSE(player.Play(ImageOf(Bytes(64, 0)))) << "no RIFF";
}

TEST(SoundPlayer, WithoutAServerPlaysNothingAndSaysNothing) {
    // PULSE_SERVER is saved and restored, since the test points it at a socket path that does not
    // exist.
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/vw-no-server", 1);
    testing::internal::CaptureStderr();
    {
        SoundPlayer player;
        const auto start = Clock::now();
        EXPECT_TRUE(player.Play(WaveOf(std::vector<std::int16_t>(kRate, 300))));
        EXPECT_TRUE(player.Play(WaveOf(std::vector<std::int16_t>(kRate, 300))));
        // Both Play calls must return within 500 ms, so the connection is tried off the calling
        // thread.
        EXPECT_LT(Clock::now() - start, 500ms) << "Play waited for the connection";
    }  // the threads, joined here, have tried the server and given up
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (saved != nullptr)
        setenv("PULSE_SERVER", previous.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace vw

namespace vw {
namespace {

// Thread stacks too large to map make every new thread fail to start.
class NoThreads {
public:
    // Saves the process's default thread attributes, then makes a 2^50-byte stack the default.
    // Each new thread then fails to be created until the destructor puts the saved default back.
    NoThreads() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 50);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoThreads() {
        pthread_setattr_default_np(&saved_);
        // The saved attributes were filled by pthread_getattr_default_np and are destroyed once
        // restored.
        pthread_attr_destroy(&saved_);
    }
    NoThreads(const NoThreads&) = delete;
    NoThreads& operator=(const NoThreads&) = delete;

private:
    pthread_attr_t saved_;
};

TEST(SoundPlayer, WithoutAThreadPlaysNothingAndSaysNothing) {
    SoundPlayer player;
    bool accepted = false;
    testing::internal::CaptureStderr();
    {
        NoThreads noThreads;
        // Proves the fault works: a plain std::thread fails with system_error.
        ASSERT_THROW(std::thread([] {}).join(), std::system_error) << "the fault does not bite";
        // Play may neither throw nor report failure when its thread cannot start.
        EXPECT_NO_THROW(accepted = player.Play(WaveOf(std::vector<std::int16_t>(kRate, 300))));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(accepted);
    // Nothing is left half-made: the player stops and plays as before.
    EXPECT_TRUE(player.Play(WaveOf(std::vector<std::int16_t>(kRate / 10, 300))));
    player.StopAll();
}

}  // namespace
}  // namespace vw
