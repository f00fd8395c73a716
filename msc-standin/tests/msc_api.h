// The real libmsc.so, loaded with dlopen as the program loads it, and small
// helpers that drive a whole session and look at the audio. Test threads may
// call everything here; the library itself is thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msc/msc.h"
#include "msc_codes.h"

namespace msc_test {

struct Api {
    MSPLoginFn login;
    QTTSSessionBeginFn begin;
    QTTSTextPutFn put;
    QTTSAudioGetFn get;
    QTTSSessionEndFn end;
};

// Loads the library once per process; fails the calling test if it cannot.
const Api& Msc();

// The parameter text the program sends with its default settings, with
// single keys replaced: Params({{"vcn", "vixm"}, {"auf", "audio/L16;rate=8000"}}).
struct Override {
    std::string_view key;
    std::string_view value;
};
std::string Params(std::initializer_list<Override> overrides = {});

// Every voice a user can pick, with its engine.
struct VoiceCode {
    const char* engine;
    const char* voice;
};
std::span<const VoiceCode> AllVoices();

struct Collected {
    std::vector<int16_t> samples;       // all pieces in the order received
    std::vector<std::size_t> pieces;    // byte length of each piece
    std::vector<int32_t> statuses;      // status after each call
    int32_t lastError = -1;
    bool completed = false;             // status 2 came within the time allowed
};

// Polls a session until status 2 (at most `seconds`), keeping every piece.
// With pauseMs > 0 it sleeps between calls, so the pieces grow larger.
Collected Collect(const std::string& session, double seconds = 120, int pauseMs = 0);

// Begins a session, puts the text and collects the audio; ends the session.
// Fails the calling test when a step is refused.
Collected Speak(const std::string& params, std::string_view text);

// Text converted from UTF-8 with iconv (for building test inputs).
std::string Encode(std::string_view utf8, const char* encoding);

double Rms(const std::vector<int16_t>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX);
// Length in samples of the longest stretch whose absolute values stay below limit.
std::size_t LongestQuietRun(const std::vector<int16_t>& samples, int limit);

// A long Chinese text of about `characters` characters.
std::string ChineseText(std::size_t characters);

}  // namespace msc_test
