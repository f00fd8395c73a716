// The stand-in speech library against the espeak-ng command-line program, on
// the same 2,000-character Chinese text with the program's default voice.
//
//   bench_standin_speed [path/to/libmsc.so]   (default: libmsc.so beside it)
//
// Through the five functions, as the program calls them (GBK text, default
// session parameters, polling until status 2): the seconds for the whole
// synthesis and the time from handing over the text to the first piece, for
// the first session of the process (engine loaded during it) and for later
// ones. Then the command-line program writing a WAV of the same text.
//
// Goals: first piece within 100 ms; whole synthesis at most 1.5x the
// command-line program's time.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "chinese_text.h"
#include "msc/msc.h"
#include "summary.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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
    MSPLoginFn login;
    QTTSSessionBeginFn begin;
    QTTSTextPutFn put;
    QTTSAudioGetFn get;
    QTTSSessionEndFn end;
};

struct Run {
    double total = 0;       // session begin to status 2, session ended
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
    const auto start = Clock::now();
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
    run.total = Seconds(start, Clock::now());
    run.audioSeconds = bytes / 2.0 / 16000.0;
    run.ok = true;
    return run;
}

double CommandLine(const std::string& textFile, const std::string& wavFile) {
    std::vector<std::string> args = {"espeak-ng", "-v", "cmn-latn-pinyin+f1", "-w", wavFile, "-f", textFile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start, Clock::now());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        std::string self(4096, '\0');
        self.resize(static_cast<std::size_t>(std::max<ssize_t>(0, readlink("/proc/self/exe", self.data(), self.size()))));
        path = self.substr(0, self.rfind('/') + 1) + "libmsc.so";
    }
    const std::string text = vw::bench::ChineseText(2000);
    const std::string gbk = ToGbk(text);

    const auto loading = Clock::now();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    const Library msc{reinterpret_cast<MSPLoginFn>(dlsym(handle, "MSPLogin")),
                      reinterpret_cast<QTTSSessionBeginFn>(dlsym(handle, "QTTSSessionBegin")),
                      reinterpret_cast<QTTSTextPutFn>(dlsym(handle, "QTTSTextPut")),
                      reinterpret_cast<QTTSAudioGetFn>(dlsym(handle, "QTTSAudioGet")),
                      reinterpret_cast<QTTSSessionEndFn>(dlsym(handle, "QTTSSessionEnd"))};
    msc.login("", "", "appid=3b9e27da");
    const Run cold = Synthesize(msc, gbk);
    const double coldWithLoad = Seconds(loading, Clock::now());
    std::vector<Run> warm;
    for (int i = 0; i < 5; ++i) warm.push_back(Synthesize(msc, gbk));

    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string textFile = dir + "/bench_standin_speed.txt";
    const std::string wavFile = dir + "/bench_standin_speed.wav";
    std::ofstream(textFile) << text;
    std::vector<double> cli;
    for (int i = 0; i < 5; ++i) cli.push_back(CommandLine(textFile, wavFile));
    std::remove(textFile.c_str());
    std::remove(wavFile.c_str());

    bool ok = cold.ok;
    std::vector<double> totals, firsts;
    for (const Run& r : warm) {
        ok = ok && r.ok;
        totals.push_back(r.total);
        firsts.push_back(r.firstPiece);
    }
    if (!ok) {
        std::fprintf(stderr, "a synthesis through %s failed\n", path.c_str());
        return 1;
    }
    const double cliMedian = Median(cli);
    std::printf("2000 Chinese characters, GBK, default voice (vixr), 16 kHz\n");
    std::printf("%-44s %10s %12s\n", "", "seconds", "first piece");
    std::printf("%-44s %10.3f %9.1f ms\n", "libmsc.so, first session (load + login incl.)", coldWithLoad,
                cold.firstPiece * 1000);
    std::printf("%-44s %10.3f %9.1f ms\n", "libmsc.so, later sessions (median of 5)", Median(totals),
                Median(firsts) * 1000);
    if (cliMedian > 0)
        std::printf("%-44s %10.3f\n", "espeak-ng command line, WAV (median of 5)", cliMedian);
    else
        std::printf("%-44s %10s\n", "espeak-ng command line", "not run");
    std::printf("audio: %.1f s in %zu pieces\n", warm.back().audioSeconds, warm.back().pieces);
    if (cliMedian > 0) {
        const double ratio = Median(totals) / cliMedian;
        const double coldRatio = coldWithLoad / cliMedian;
        std::printf("ratio to the command line: %.2fx later sessions, %.2fx first session (goal <= 1.5x): %s\n",
                    ratio, coldRatio, ratio <= 1.5 && coldRatio <= 1.5 ? "met" : "NOT met");
    }
    const double worstFirst = std::max(cold.firstPiece, Median(firsts));
    std::printf("first piece: %.1f ms at worst (goal <= 100 ms): %s\n", worstFirst * 1000,
                worstFirst <= 0.1 ? "met" : "NOT met");

    using vw::bench::Summary;
    using vw::bench::Verdict;
    Summary("stand-in: first piece, worst of first and later sessions", worstFirst * 1000, "ms", "<= 100",
            Verdict(worstFirst <= 0.1));
    Summary("stand-in: audio length of the text", warm.back().audioSeconds, "s");
    Summary("stand-in: whole synthesis, first session (load + login)", coldWithLoad, "s");
    Summary("stand-in: whole synthesis, later sessions (median)", Median(totals), "s");
    if (cliMedian > 0) {
        Summary("espeak-ng command line, WAV (median)", cliMedian, "s");
        Summary("stand-in / command line, first session", coldWithLoad / cliMedian, "x", "<= 1.5",
                Verdict(coldWithLoad / cliMedian <= 1.5));
        Summary("stand-in / command line, later sessions", Median(totals) / cliMedian, "x", "<= 1.5",
                Verdict(Median(totals) / cliMedian <= 1.5));
    }
    return 0;
}
