/*
 * Implements the shared test helpers. Msc loads the library once and resolves its five entry
 * points. Params builds parameter texts, Collect polls a session and gathers its 16-bit samples,
 * and Speak wraps begin, put, Collect and end. The rest measure audio or build inputs. Problems
 * inside the helpers are reported to the calling test through gtest expectations.
 */
#include "msc_api.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <thread>

namespace msc_test {

namespace {

template <typename F>
F Symbol(void* library, const char* name) {
    // A missing symbol fails the current test, and the returned pointer is then null.
    void* address = dlsym(library, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<F>(address);
}

Api Load() {
    // RTLD_NOW resolves every symbol at load time. RTLD_LOCAL keeps the library's symbols out of
    // lookups by later libraries. The handle is kept for the rest of the process.
    void* library = dlopen(MSC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen %s: %s\n", MSC_LIBRARY_PATH, dlerror());
        // No test can run without the library, so the process stops at once.
        std::abort();
    }
    return {Symbol<MSPLoginFn>(library, "MSPLogin"),
            Symbol<QTTSSessionBeginFn>(library, "QTTSSessionBegin"),
            Symbol<QTTSTextPutFn>(library, "QTTSTextPut"),
            Symbol<QTTSAudioGetFn>(library, "QTTSAudioGet"),
            Symbol<QTTSSessionEndFn>(library, "QTTSSessionEnd")};
}

}  // namespace

const Api& Msc() {
    // Initialised on first use; C++ makes concurrent first callers wait for the same load.
    static const Api api = Load();
    return api;
}

std::string Params(std::initializer_list<Override> overrides) {
    // Keys keep this order. An override replaces the value of a matching key, and one with an
    // unlisted key is ignored. For example, {{"spd","10"}} gives
    // "ssm=1,ent=vivi21,vcn=vixr,spd=10,...".
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"ssm", "1"},   {"ent", "vivi21"}, {"vcn", "vixr"},  {"spd", "3"},
        {"vol", "8"},   {"ttp", "text"},   {"tte", "UTF8"},  {"bgs", "0"},
        {"aue", "speex;7"}, {"auf", "audio/L16;rate=16000"}};
    for (const Override& o : overrides)
        for (auto& [key, value] : pairs)
            if (key == o.key) value = o.value;
    std::string text;
    // Commas go only between pairs, never before the first.
    for (const auto& [key, value] : pairs) text += (text.empty() ? "" : ",") + key + "=" + value;
    return text;
}

std::span<const VoiceCode> AllVoices() {
    static constexpr VoiceCode kVoices[] = {
        {"intp65", "xiaoyan"}, {"intp65", "xiaoyu"},   {"intp65_en", "Catherine"},
        {"intp65_en", "henry"}, {"vivi21", "vixm"},    {"vivi21", "vixl"},
        {"vivi21", "vixr"},     {"vivi21", "vixyun"},  {"vivi21", "vixk"},
        {"vivi21", "vixqa"},    {"vivi21", "vixying"}, {"vivi21", "vixq"},
        {"vivi21", "vixf"},     {"vivi21", "vinn"},    {"vivi21", "vixjia"},
        {"vivi21", "vitch"},    {"vivi21", "vils"},    {"vivi21", "viterry"},
        {"vivi21", "viyping"},  {"vivi21", "donaldduck"}};
    return kVoices;
}

Collected Collect(const std::string& session, double seconds, int pauseMs) {
    Collected c;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        uint32_t length = 0;
        int32_t status = 0;
        // Every call overwrites lastError, so it ends as the error of the last call.
        const void* piece = Msc().get(session.c_str(), &length, &status, &c.lastError);
        c.statuses.push_back(status);
        if (piece && length > 0) {
            const auto* s = static_cast<const int16_t*>(piece);
            // length counts bytes; halving it gives 16-bit samples, and an odd trailing byte is
            // dropped.
            c.samples.insert(c.samples.end(), s, s + length / 2);
            c.pieces.push_back(length);
        }
        if (status == MSC_TTS_STATUS_COMPLETE) {
            c.completed = true;
            break;
        }
        // Without a pause the loop spins and fetches each piece as soon as it is ready.
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return c;
}

Collected Speak(const std::string& params, std::string_view text) {
    int32_t error = -1;
    const char* id = Msc().begin(params.c_str(), &error);
    EXPECT_EQ(error, MSC_SUCCESS) << params;
    if (!id) return {};
    const std::string session = id;
    EXPECT_EQ(Msc().put(session.c_str(), text.data(), static_cast<uint32_t>(text.size()), ""),
              MSC_SUCCESS)
        << params;
    Collected c = Collect(session);
    EXPECT_TRUE(c.completed) << params;
    Msc().end(session.c_str(), "正常关闭");
    return c;
}

std::string Encode(std::string_view utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    // Allows four output bytes per input byte, plus 8; a longer result makes iconv fail the
    // expectation below.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &next, &outLeft), static_cast<std::size_t>(-1)) << encoding;
    iconv_close(cd);
    // Keeps only what iconv wrote, which on failure is the part converted before it stopped.
    out.resize(out.size() - outLeft);
    return out;
}

double Rms(const std::vector<int16_t>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    // An empty or reversed range gives 0 instead of dividing by zero. For example, {3, 4} gives
    // sqrt((9 + 16) / 2) ≈ 3.54.
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

std::size_t LongestQuietRun(const std::vector<int16_t>& samples, int limit) {
    std::size_t best = 0, run = 0;
    for (int16_t s : samples) {
        // A sample at or above limit resets the run. For example, limit 200 over 0, 150, 300, 10,
        // 20 gives 2.
        run = std::abs(int(s)) < limit ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

std::string ChineseText(std::size_t characters) {
    static constexpr std::string_view kSentences[] = {
        "今天天气很好，我们一起去公园散步。", "春天来了，花儿都开了，小鸟在树上唱歌。",
        "语音合成技术可以把文字变成声音，让计算机开口说话。", "他每天早上六点起床，先跑步，再吃早饭。"};
    std::string text;
    std::size_t count = 0;
    // Cycles through the four sentences until the count reaches the request, so the text may
    // overshoot by up to one sentence. Full-width punctuation counts as a character.
    for (std::size_t i = 0; count < characters; ++i) {
        const std::string_view s = kSentences[i % 4];
        text += s;
        count += s.size() / 3;  // three UTF-8 bytes per character here
    }
    return text;
}

}  // namespace msc_test
