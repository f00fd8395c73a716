#include <array>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/controls.h"

namespace vw {

using namespace control;

namespace {

constexpr std::string_view kChineseEngine = "中文合成引擎";
constexpr std::string_view kEnglishEngine = "英文合成引擎";
constexpr std::string_view kPersonalEngine = "个性化语音引擎";

constexpr std::array<std::string_view, 2> kChineseVoices = {"小妍(青年女声)", "小宇(青年男声)"};
constexpr std::array<std::string_view, 2> kEnglishVoices = {"Catherine（英文女声）",
                                                            "henry（英文男声）"};
constexpr std::array<std::string_view, 16> kPersonalVoices = {
    "小梅（粤语）",     "小莉（台湾普通话）", "小蓉（四川话）",   "小芸（东北话）",
    "小坤（河南话）",   "小强（湖南话）",     "小莹（陕西话）",   "小芹（青年女声）",
    "小峰（青年男声）", "楠楠（童年女声）",   "小佳（少年女声）", "天畅（青年女声）",
    "老孙（老年男声）", "Terry（青年女英文）", "艳萍（带语气）",  "唐老鸭（卡通）",
};

template <std::size_t N>
void FillAndSelect(Platform& platform, ControlNumber list,
                   const std::array<std::string_view, N>& items, std::string_view selected) {
    for (std::string_view item : items) platform.ComboAdd(list, item);
    platform.ComboSelectByText(list, selected);
}

void AddLevels(Platform& platform, int highest, std::string_view selected) {
    for (int i = 0; i <= highest; ++i) platform.ComboAdd(组合框_压缩等级, std::to_string(i));
    platform.ComboSelectByText(组合框_压缩等级, selected);
}

template <std::size_t N>
void InsertAll(Platform& platform, ControlNumber list,
               const std::array<std::string_view, N>& items) {
    for (std::size_t i = 0; i < N; ++i) platform.ComboInsert(list, static_cast<int>(i), items[i]);
}

}  // namespace

void RefillVoiceList(App& app) {
    Platform& p = app.platform;
    p.ComboClear(组合框_发音人);
    const std::string engine = SelectedItemText(p, 组合框_引擎类型);
    if (engine == kChineseEngine) {
        FillAndSelect(p, 组合框_发音人, kChineseVoices, "小妍(青年女声)");
    } else if (engine == kEnglishEngine) {
        FillAndSelect(p, 组合框_发音人, kEnglishVoices, "Catherine（英文女声）");
    } else if (engine == kPersonalEngine) {
        FillAndSelect(p, 组合框_发音人, kPersonalVoices, "小蓉（四川话）");
    }
}

void RefillLevelList(App& app) {
    Platform& p = app.platform;
    p.ComboClear(组合框_压缩等级);
    // The codec is told by its first three bytes: "amr-wb-fx" is an "amr".
    const std::string prefix = SelectedItemText(p, 组合框_音频编码).substr(0, 3);
    if (prefix == "raw") {
        p.ComboAdd(组合框_压缩等级, "无压缩");
        p.ComboSelectByText(组合框_压缩等级, "无压缩");
    } else if (prefix == "amr") {
        AddLevels(p, 7, "5");
    } else if (prefix == "spe") {
        AddLevels(p, 10, "7");
    }
}

void FillSettingsLists(App& app) {
    Platform& p = app.platform;
    InsertAll(p, 组合框_引擎类型,
              std::array<std::string_view, 3>{kChineseEngine, kEnglishEngine, kPersonalEngine});
    for (int i = 0; i <= 10; ++i) {
        p.ComboInsert(组合框_语速, i, std::to_string(i));
        p.ComboInsert(组合框_音量, i, std::to_string(i));
    }
    InsertAll(p, 组合框_文本类型, std::array<std::string_view, 2>{"普通格式文本", "ssml格式文本"});
    InsertAll(p, 组合框_文本编码,
              std::array<std::string_view, 7>{"AUTO", "GB2312", "GBK", "BIG5", "UNICODE", "GB18030",
                                              "UTF8"});
    InsertAll(p, 组合框_背景音, std::array<std::string_view, 2>{"0", "1"});
    InsertAll(p, 组合框_音频编码,
              std::array<std::string_view, 7>{"raw", "amr", "amr-fx", "amr-wb", "amr-wb-fx", "speex",
                                              "speex-wb"});
    InsertAll(p, 组合框_音频格式,
              std::array<std::string_view, 2>{"audio/L16;rate=8000", "audio/L16;rate=16000"});
    SelectDefaults(app);
}

void SelectDefaults(App& app) {
    Platform& p = app.platform;
    p.ComboSelectByText(组合框_引擎类型, kPersonalEngine);
    p.ComboSelectByText(组合框_语速, "3");
    p.ComboSelectByText(组合框_音量, "8");
    p.ComboSelectByText(组合框_文本类型, "普通格式文本");
    p.ComboSelectByText(组合框_文本编码, "GB2312");
    p.ComboSelectByText(组合框_背景音, "0");
    p.ComboSelectByText(组合框_音频编码, "speex");
    p.ComboSelectByText(组合框_音频格式, "audio/L16;rate=16000");
    // Selecting from the program raises no item-selected event, so the two
    // dependent lists are refilled here.
    RefillVoiceList(app);
    RefillLevelList(app);
}

}  // namespace vw
