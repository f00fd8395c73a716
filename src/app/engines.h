// The three synthesis engines and their voices, each row pairing the text its
// list shows with the code the speech library is given for it, so that a
// voice cannot drift from its code. Rows stand in list order: the lists are
// filled from them and a code is found by the list's index. Constants only;
// any thread may read them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace vw {

struct Voice {
    std::string_view label;
    std::string_view code;
};

struct Engine {
    std::string_view label;
    std::string_view code;
    std::span<const Voice> voices;
    std::size_t defaultVoice;  // index into `voices`
};

inline constexpr std::array<Voice, 2> kChineseVoices = {{
    {"小妍(青年女声)", "xiaoyan"},
    {"小宇(青年男声)", "xiaoyu"},
}};

inline constexpr std::array<Voice, 2> kEnglishVoices = {{
    {"Catherine（英文女声）", "Catherine"},
    {"henry（英文男声）", "henry"},
}};

inline constexpr std::array<Voice, 16> kPersonalVoices = {{
    {"小梅（粤语）", "vixm"},
    {"小莉（台湾普通话）", "vixl"},
    {"小蓉（四川话）", "vixr"},
    {"小芸（东北话）", "vixyun"},
    {"小坤（河南话）", "vixk"},
    {"小强（湖南话）", "vixqa"},
    {"小莹（陕西话）", "vixying"},
    {"小芹（青年女声）", "vixq"},
    {"小峰（青年男声）", "vixf"},
    {"楠楠（童年女声）", "vinn"},
    {"小佳（少年女声）", "vixjia"},
    {"天畅（青年女声）", "vitch"},
    {"老孙（老年男声）", "vils"},
    {"Terry（青年女英文）", "viterry"},
    {"艳萍（带语气）", "viyping"},
    {"唐老鸭（卡通）", "donaldduck"},
}};

inline constexpr std::array<Engine, 3> kEngines = {{
    {"中文合成引擎", "intp65", kChineseVoices, 0},
    {"英文合成引擎", "intp65_en", kEnglishVoices, 0},
    {"个性化语音引擎", "vivi21", kPersonalVoices, 2},
}};

inline constexpr std::size_t kDefaultEngine = 2;

}  // namespace vw
