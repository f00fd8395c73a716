// The stand-in speech library against the espeak-ng command-line program, on
// the same 2,000-character Chinese text with the program's default voice.
//
//   bench_standin_speed [path/to/libmsc.so]   (default: libmsc.so beside it)
//
// First, in this process through the five functions, as the program calls
// them (GBK text, default session parameters, polling until status 2): the
// time from handing over the text to the first piece, for the first session
// of the process (engine loaded during it) and for later ones.
//
// Then whole processes side by side, alternating, 5 rounds on 2 cores (the
// affinity `taskset -c 0,1` gives) and 5 on all cores: this program started
// again to log in, speak the text and fetch every piece, against
// `espeak-ng -w` writing a WAV of it. Wall time from start to exit, and CPU
// time (user + system) of the process and its threads.
//
// Last, the stand-in's resampling alone on one core: the command line's WAV
// (real speech at the engine's rate) through the audio stream in 50 ms
// pieces, each fetched as it is made.
//
// Goals: first piece within 100 ms (aim 50); wall time at most 1.10x the
// command line's on 2 cores and 1.05x on all cores; CPU time at most 1.3x;
// resampling at least 3,000x faster than real time.
#include <dlfcn.h>
#include <iconv.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "audio_stream.h"
#include "chinese_text.h"
#include "msc/msc.h"
#include "process_time.h"
#include "summary.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kEngineRate = 22050;
constexpr const char* kSpeakFlag = "--speak";

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string ToGbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &next, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

struct Library {
    MSPLoginFn login = nullptr;
    QTTSSessionBeginFn begin = nullptr;
    QTTSTextPutFn put = nullptr;
    QTTSAudioGetFn get = nullptr;
    QTTSSessionEndFn end = nullptr;
};

bool Load(const std::string& path, Library& msc) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    msc = {reinterpret_cast<MSPLoginFn>(dlsym(handle, "MSPLogin")),
           reinterpret_cast<QTTSSessionBeginFn>(dlsym(handle, "QTTSSessionBegin")),
           reinterpret_cast<QTTSTextPutFn>(dlsym(handle, "QTTSTextPut")),
           reinterpret_cast<QTTSAudioGetFn>(dlsym(handle, "QTTSAudioGet")),
           reinterpret_cast<QTTSSessionEndFn>(dlsym(handle, "QTTSSessionEnd"))};
    return msc.login("", "", "appid=3b9e27da") == 0;
}

struct Run {
    double firstPiece = 0;  // text handed over to first piece
    double audioSeconds = 0;
    std::size_t pieces = 0;
    bool ok = false;
};

Run Synthesize(const Library& msc, const std::string& gbk) {
    constexpr const char* kParams =
        "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,"
        "auf=audio/L16;rate=16000";
    Run run;
    const char* id = msc.begin(kParams, nullptr);
    if (!id) return run;
    const std::string session = id;
    const auto put = Clock::now();
    if (msc.put(session.c_str(), gbk.data(), static_cast<uint32_t>(gbk.size()), "") != 0) return run;
    std::size_t bytes = 0;
    int32_t status = 0;
    while (status != MSC_TTS_STATUS_COMPLETE) {
        uint32_t length = 0;
        int32_t error = 0;
        const void* piece = msc.get(session.c_str(), &length, &status, &error);
        if (piece && length > 0) {
            if (run.pieces++ == 0) run.firstPiece = Seconds(put, Clock::now());
            bytes += length;
        }
        if (error != 0 && status == MSC_TTS_STATUS_COMPLETE) return run;
    }
    msc.end(session.c_str(), "正常关闭");
    run.audioSeconds = bytes / 2.0 / 16000.0;
    run.ok = true;
    return run;
}

// The child process of the side-by-side runs: exits 0 once every piece came.
int SpeakOnce(const std::string& path) {
    Library msc;
    if (!Load(path, msc)) return 1;
    return Synthesize(msc, ToGbk(vw::bench::ChineseText(2000))).ok ? 0 : 1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

struct SideBySide {
    std::vector<double> cliWall, cliCpu, standinWall, standinCpu;
};

// Alternating which goes first, so that a drift in the machine's load
// falls on both alike.
bool Compare(const std::string& self, const std::string& library, const std::string& textFile,
             const std::string& wavFile, SideBySide& out) {
    const std::vector<std::string> cli = {"espeak-ng", "-v", "cmn-latn-pinyin+f1", "-w", wavFile, "-f", textFile};
    const std::vector<std::string> standin = {self, kSpeakFlag, library};
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool cliTurn = (turn == 0) == (round % 2 == 0);
            const vw::bench::ProcessTime p = vw::bench::TimeProcess(cliTurn ? cli : standin);
            if (p.wall < 0) {
                std::fprintf(stderr, "%s failed\n", cliTurn ? "espeak-ng -w" : "the stand-in's process");
                return false;
            }
            (cliTurn ? out.cliWall : out.standinWall).push_back(p.wall);
            (cliTurn ? out.cliCpu : out.standinCpu).push_back(p.cpu);
        }
    }
    return true;
}

std::vector<int16_t> ReadWave(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    constexpr std::size_t kHeader = 44;  // espeak-ng writes the plain header
    std::vector<int16_t> samples(bytes.size() > kHeader ? (bytes.size() - kHeader) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + kHeader, samples.size() * 2);
    return samples;
}

// Seconds of audio resampled per second, best of five, on the first core
// this process may use.
double ResamplingSpeed(const std::vector<int16_t>& speech, int rate) {
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    constexpr std::size_t kPiece = kEngineRate / 20;
    double best = 1e9;
    std::vector<char> piece;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        msc::AudioStream stream(kEngineRate, rate, false);
        for (std::size_t at = 0; at < speech.size(); at += kPiece) {
            stream.Append(speech.data() + at, std::min(kPiece, speech.size() - at));
            stream.Fetch(piece, std::chrono::milliseconds(0));
        }
        stream.Finish(0);
        stream.Fetch(piece, std::chrono::milliseconds(0));
        best = std::min(best, Seconds(start, Clock::now()));
    }
    sched_setaffinity(0, sizeof all, &all);
    return double(speech.size()) / kEngineRate / best;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    std::string self(4096, '\0');
    self.resize(static_cast<std::size_t>(std::max<ssize_t>(0, readlink("/proc/self/exe", self.data(), self.size()))));
    if (argc == 3 && std::string_view(argv[1]) == kSpeakFlag) return SpeakOnce(argv[2]);
    const std::string path = argc > 1 ? argv[1] : self.substr(0, self.rfind('/') + 1) + "libmsc.so";
    std::printf("load average (1, 5, 15 min) at start: %s\n", LoadAverage().c_str());

    const std::string text = vw::bench::ChineseText(2000);
    const std::string gbk = ToGbk(text);
    Library msc;
    if (!Load(path, msc)) return 1;
    const Run cold = Synthesize(msc, gbk);
    std::vector<Run> warm;
    std::vector<double> firsts;
    bool ok = cold.ok;
    for (int i = 0; i < 5; ++i) {
        warm.push_back(Synthesize(msc, gbk));
        ok = ok && warm.back().ok;
        firsts.push_back(warm.back().firstPiece);
    }
    if (!ok) {
        std::fprintf(stderr, "a synthesis through %s failed\n", path.c_str());
        return 1;
    }

    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string textFile = dir + "/bench_standin_speed.txt";
    const std::string wavFile = dir + "/bench_standin_speed.wav";
    std::ofstream(textFile) << text;
    cpu_set_t all, two;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&two);
    CPU_SET(0, &two);
    CPU_SET(1, &two);
    SideBySide onTwo, onAll;
    ok = sched_setaffinity(0, sizeof two, &two) == 0 && Compare(self, path, textFile, wavFile, onTwo);
    sched_setaffinity(0, sizeof all, &all);
    ok = ok && Compare(self, path, textFile, wavFile, onAll);
    const std::vector<int16_t> speech = ReadWave(wavFile);
    std::remove(textFile.c_str());
    std::remove(wavFile.c_str());
    if (!ok || speech.empty()) return 1;
    const double speed16 = ResamplingSpeed(speech, 16000);
    const double speed8 = ResamplingSpeed(speech, 8000);

    const double worstFirst = std::max(cold.firstPiece, Median(firsts));
    std::printf("2000 Chinese characters, GBK, default voice (vixr), 16 kHz: %.1f s of audio in %zu pieces\n",
                warm.back().audioSeconds, warm.back().pieces);
    std::printf("first piece: %.1f ms first session, %.1f ms later sessions (median of 5)\n",
                cold.firstPiece * 1000, Median(firsts) * 1000);
    std::printf("\nwhole processes, %d rounds alternating; seconds, min / median\n", kRounds);
    std::printf("%-22s %17s %17s %17s %17s\n", "", "espeak-ng -w wall", "stand-in wall", "espeak-ng -w CPU",
                "stand-in CPU");
    const int cores = CPU_COUNT(&all);
    const std::string allName = "all " + std::to_string(cores) + " cores";
    for (const auto& [name, s] : {std::pair{std::string("2 cores (0,1)"), &onTwo}, std::pair{allName, &onAll}}) {
        std::printf("%-22s", name.c_str());
        for (const auto* v : {&s->cliWall, &s->standinWall, &s->cliCpu, &s->standinCpu})
            std::printf("     %5.3f / %5.3f", Min(*v), Median(*v));
        std::printf("\n");
    }
    std::printf("\nresampling alone, one core, 50 ms pieces: %.0fx real time to 16 kHz, %.0fx to 8 kHz\n",
                speed16, speed8);
    std::printf("load average at end: %s\n", LoadAverage().c_str());

    using vw::bench::Summary;
    using vw::bench::Verdict;
    Summary("stand-in: first piece, worst of first and later sessions", worstFirst * 1000, "ms",
            "<= 100 (aim 50)", Verdict(worstFirst <= 0.1));
    Summary("stand-in: audio length of the text", warm.back().audioSeconds, "s");
    struct Placement {
        std::string name;
        const SideBySide& s;
        double wallGoal;
        const char* wallGoalText;
    };
    for (const Placement& p : {Placement{"2 cores", onTwo, 1.10, "<= 1.10"},
                               Placement{"all cores", onAll, 1.05, "<= 1.05"}}) {
        const std::string head = "stand-in process / espeak-ng -w, " + p.name + ", ";
        const double wallMedian = Median(p.s.standinWall) / Median(p.s.cliWall);
        const double wallMin = Min(p.s.standinWall) / Min(p.s.cliWall);
        const double cpuMedian = Median(p.s.standinCpu) / Median(p.s.cliCpu);
        const double cpuMin = Min(p.s.standinCpu) / Min(p.s.cliCpu);
        Summary(("espeak-ng -w process, " + p.name + ", wall (median of 5)").c_str(), Median(p.s.cliWall), "s");
        Summary(("stand-in process, " + p.name + ", wall (median of 5)").c_str(), Median(p.s.standinWall), "s");
        Summary((head + "wall, medians").c_str(), wallMedian, "x", p.wallGoalText, Verdict(wallMedian <= p.wallGoal));
        Summary((head + "wall, minima").c_str(), wallMin, "x", p.wallGoalText, Verdict(wallMin <= p.wallGoal));
        Summary((head + "CPU, medians").c_str(), cpuMedian, "x", "<= 1.3", Verdict(cpuMedian <= 1.3));
        Summary((head + "CPU, minima").c_str(), cpuMin, "x", "<= 1.3", Verdict(cpuMin <= 1.3));
    }
    Summary("stand-in: resampling alone to 16 kHz, one core", speed16, "x real time", ">= 3000",
            Verdict(speed16 >= 3000));
    Summary("stand-in: resampling alone to 8 kHz, one core", speed8, "x real time", ">= 3000",
            Verdict(speed8 >= 3000));
    return 0;
}
