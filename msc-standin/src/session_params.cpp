/*
 * Turns the comma-separated key=value parameter text into SessionSettings and holds the constant
 * voice and engine tables behind it. ParseSessionParams splits the text into pairs, stops at once
 * on a syntax fault, an unknown key or a repeated key, and passes each value to Apply, which
 * checks it and stores what the settings keep. Only after every pair is read does it report a bad
 * value, then choose the engine and voice each other's defaults and check that they agree. The
 * caller's settings are written only on success.
 */
#include "session_params.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>

#include "msc_codes.h"

namespace msc {

namespace {

using L = Language;

// Voices are named by their file under the engine's lang/ folder: a
// language name such as "en-gb" is not found by name in espeak-ng 1.51.
constexpr std::string_view kMandarin = kMandarinVoice;
constexpr std::string_view kBritish = "gmw/en";
constexpr std::string_view kAmerican = "gmw/en-US";
constexpr std::string_view kCantonese = "sit/yue";

// Each row gives the voice code, its engine, language, language voice, variant, pitch and range;
// the array size must equal the row count.
constexpr std::array<Voice, 20> kVoices = {{
    {"xiaoyan", "intp65", L::Mandarin, kMandarin, "f2", 55, 55},
    {"xiaoyu", "intp65", L::Mandarin, kMandarin, "m3", 45, 50},
    {"Catherine", "intp65_en", L::English, kBritish, "f3", 52, 55},
    {"henry", "intp65_en", L::English, kAmerican, "m1", 45, 50},
    {"vixm", "vivi21", L::Cantonese, kCantonese, "f2", 55, 55},
    {"vixl", "vivi21", L::Mandarin, kMandarin, "f4", 60, 60},
    {"vixr", "vivi21", L::Mandarin, kMandarin, "f1", 52, 60},
    {"vixyun", "vivi21", L::Mandarin, kMandarin, "f5", 50, 65},
    {"vixk", "vivi21", L::Mandarin, kMandarin, "m2", 45, 60},
    {"vixqa", "vivi21", L::Mandarin, kMandarin, "m4", 48, 55},
    {"vixying", "vivi21", L::Mandarin, kMandarin, "f3", 54, 60},
    {"vixq", "vivi21", L::Mandarin, kMandarin, "f2", 58, 50},
    {"vixf", "vivi21", L::Mandarin, kMandarin, "m1", 50, 50},
    {"vinn", "vivi21", L::Mandarin, kMandarin, "f5", 85, 70},
    {"vixjia", "vivi21", L::Mandarin, kMandarin, "f4", 70, 60},
    {"vitch", "vivi21", L::Mandarin, kMandarin, "f1", 56, 50},
    {"vils", "vivi21", L::Mandarin, kMandarin, "grandpa", 30, 40},
    {"viterry", "vivi21", L::English, kAmerican, "f2", 58, 55},
    {"viyping", "vivi21", L::Mandarin, kMandarin, "f3", 56, 90},
    {"donaldduck", "vivi21", L::Mandarin, kMandarin, "Tweaky", 95, 100},
}};

// An engine name with the voice used when the text names no vcn.
struct Engine {
    std::string_view name;
    std::string_view defaultVoice;
};
// The first row is the fallback when neither ent nor vcn is given, so an empty text yields intp65
// with xiaoyan.
constexpr std::array<Engine, 3> kEngines = {{
    {"intp65", "xiaoyan"},
    {"intp65_en", "Catherine"},
    {"vivi21", "vixr"},
}};

// A key's index here is its slot in ParseSessionParams' seen flags.
constexpr std::array<std::string_view, 10> kKeys = {"ssm", "ent", "vcn", "spd", "vol",
                                                    "ttp", "tte", "bgs", "aue", "auf"};

// Linear search with exact, case-sensitive comparison.
const Voice* FindVoice(std::string_view code) {
    for (const Voice& v : kVoices)
        if (v.code == code) return &v;
    return nullptr;
}

// Decimal digits without sign or leading zero, within 0..highest.
std::optional<int> SmallNumber(std::string_view text, int highest) {
    // At most two characters, so nothing above 99 passes whatever highest is: "07" is refused
    // here, and "-1" gets past this check only to be refused below as negative.
    if (text.empty() || text.size() > 2 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > highest)
        return std::nullopt;
    return value;
}

// The codec is only checked, never stored: "speex;7" passes, "amr;8" fails because amr levels stop
// at 7.
bool ValidCodec(std::string_view value) {
    if (value == "raw") return true;
    const std::size_t semicolon = value.find(';');
    if (semicolon == std::string_view::npos) return false;
    const std::string_view codec = value.substr(0, semicolon);
    const std::string_view level = value.substr(semicolon + 1);
    if (codec == "amr" || codec == "amr-fx" || codec == "amr-wb" || codec == "amr-wb-fx")
        return SmallNumber(level, 7).has_value();
    if (codec == "speex" || codec == "speex-wb") return SmallNumber(level, 10).has_value();
    return false;
}

std::optional<TextEncoding> Encoding(std::string_view value) {
    // Three names share the Gbk decoding.
    if (value == "AUTO" || value == "GB2312" || value == "GBK") return TextEncoding::Gbk;
    if (value == "GB18030") return TextEncoding::Gb18030;
    if (value == "BIG5") return TextEncoding::Big5;
    if (value == "UNICODE") return TextEncoding::Utf16Le;
    if (value == "UTF8") return TextEncoding::Utf8;
    return std::nullopt;
}

// Applies one key's value; false when the value is not accepted.
bool Apply(std::string_view key, std::string_view value, SessionSettings& s,
           std::string_view& engine, const Voice*& voice) {
    // Only "1" is accepted; the key changes nothing.
    if (key == "ssm") return value == "1";
    if (key == "ent") {
        for (const Engine& e : kEngines)
            if (e.name == value) {
                engine = e.name;
                return true;
            }
        return false;
    }
    // A code not in the table leaves voice null and fails the value.
    if (key == "vcn") return (voice = FindVoice(value)) != nullptr;
    if (key == "spd" || key == "vol") {
        const std::optional<int> n = SmallNumber(value, 10);
        if (n) (key == "spd" ? s.speed : s.volume) = *n;
        return n.has_value();
    }
    if (key == "ttp") {
        // Set even for a refused value; harmless, since a refused value fails the whole parse.
        s.ssml = value == "ssml";
        return value == "text" || value == "ssml";
    }
    if (key == "tte") {
        const std::optional<TextEncoding> e = Encoding(value);
        if (e) s.encoding = *e;
        return e.has_value();
    }
    if (key == "bgs") {
        s.background = value == "1";
        return value == "0" || value == "1";
    }
    if (key == "aue") return ValidCodec(value);
    // auf
    if (value == "audio/L16;rate=8000") s.sampleRate = 8000;
    else if (value == "audio/L16;rate=16000") s.sampleRate = 16000;
    else return false;
    return true;
}

}  // namespace

// A view of the static table, valid for the whole program.
std::span<const Voice> AllVoices() { return kVoices; }

int32_t ParseSessionParams(std::string_view text, SessionSettings& settings) {
    SessionSettings s;
    std::string_view engine;
    const Voice* voice = nullptr;
    std::array<bool, kKeys.size()> seen{};
    bool valuesOk = true;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        // A comma at the very end leaves an empty last pair: also malformed.
        if (comma != std::string_view::npos && text.empty()) return MSC_ERROR_PARAM_SYNTAX;
        const std::size_t equals = pair.find('=');
        // An empty key is a syntax fault; an empty value goes on to Apply, which refuses it for
        // every key.
        if (equals == std::string_view::npos || equals == 0) return MSC_ERROR_PARAM_SYNTAX;
        const std::string_view key = pair.substr(0, equals);
        std::size_t k = 0;
        while (k < kKeys.size() && kKeys[k] != key) ++k;
        if (k == kKeys.size()) return MSC_ERROR_PARAM_UNKNOWN_KEY;
        // A repeated key counts as syntax, not as a bad value.
        if (seen[k]) return MSC_ERROR_PARAM_SYNTAX;
        seen[k] = true;
        // Keep reading so that a later syntax fault outranks an early bad value.
        if (!Apply(key, pair.substr(equals + 1), s, engine, voice)) valuesOk = false;
    }
    if (!valuesOk) return MSC_ERROR_PARAM_VALUE;
    // With no ent the voice decides: "vcn=henry" gives intp65_en.
    if (engine.empty()) engine = voice ? voice->engine : kEngines[0].name;
    // With no vcn the engine's default is taken: "ent=vivi21" gives vixr. Every engine name and
    // default voice is in the tables, so voice is not null afterwards.
    if (!voice) {
        for (const Engine& e : kEngines)
            if (e.name == engine) voice = FindVoice(e.defaultVoice);
    }
    // "ent=intp65,vcn=henry" fails here, since henry belongs to intp65_en.
    if (voice->engine != engine) return MSC_ERROR_PARAM_VALUE;
    s.voice = voice;
    settings = s;
    return MSC_SUCCESS;
}

}  // namespace msc
