// The session parameter text: parsing, validation against the values the
// settings lists can produce, and the voice table that maps each voice code
// to the speech engine's voice. Pure functions and constant tables; any
// thread may call them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace msc {

enum class Language { Mandarin, Cantonese, English };

// How one voice code is spoken: the speech engine's language voice (its
// file under the engine's lang/ folder), a variant (a file under voices/!v/)
// and the pitch and pitch range (0..100, 50 being the engine's normal).
struct Voice {
    std::string_view code;
    std::string_view engine;
    Language language;
    std::string_view base;
    std::string_view variant;
    int pitch;
    int range;
};

enum class TextEncoding { Gbk, Gb18030, Big5, Utf16Le, Utf8 };

struct SessionSettings {
    const Voice* voice = nullptr;
    int speed = 3;   // 0..10
    int volume = 8;  // 0..10
    bool ssml = false;
    TextEncoding encoding = TextEncoding::Gbk;
    bool background = false;
    int sampleRate = 16000;
};

// The engine's Mandarin voice; English voices hand it their runs of Chinese
// characters. Plain "cmn" would read the tone numbers of its pinyin aloud.
inline constexpr std::string_view kMandarinVoice = "sit/cmn-Latn-pinyin";

// Every voice code of every engine.
std::span<const Voice> AllVoices();

// Reads a text such as
// "ssm=1,ent=vivi21,vcn=vixr,spd=3,vol=8,ttp=text,tte=GB2312,bgs=0,aue=speex;7,auf=audio/L16;rate=16000".
// Keys left out take their defaults. Returns MSC_SUCCESS or the reason.
int32_t ParseSessionParams(std::string_view text, SessionSettings& settings);

}  // namespace msc
