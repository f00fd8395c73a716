/*
 * Fills the settings lists and keeps the voice and compression-level lists in step with the engine
 * and audio-codec choices. FillSettingsLists inserts the fixed items once and ends in
 * SelectDefaults, which selects the default items and then refills both dependent lists. The
 * refill routines also run when the user makes a selection, through the window's bindings. Voices
 * come from the kEngines table, and levels come from the codec's name.
 */
#include <array>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/controls.h"
#include "app/engines.h"

namespace vw {

using namespace control;

namespace {

// Adds "0" to `highest` as text, which is highest+1 items; with 7 the list holds 0..7 and "5" is
// selected.
void AddLevels(Platform& platform, int highest, std::string_view selected) {
    for (int i = 0; i <= highest; ++i) platform.ComboAdd(组合框_压缩等级, std::to_string(i));
    platform.ComboSelectByText(组合框_压缩等级, selected);
}

// Item i goes to index i, so the list keeps the array's order.
template <std::size_t N>
void InsertAll(Platform& platform, ControlNumber list,
               const std::array<std::string_view, N>& items) {
    for (std::size_t i = 0; i < N; ++i) platform.ComboInsert(list, static_cast<int>(i), items[i]);
}

}  // namespace

void RefillVoiceList(App& app) {
    Platform& p = app.platform;
    p.ComboClear(组合框_发音人);
    const std::string engineText = SelectedItemText(p, 组合框_引擎类型);
    for (const Engine& engine : kEngines) {
        // An unmatched text, including "" when nothing is selected, leaves the voice list empty,
        // so SettingsComplete refuses the request.
        if (engineText != engine.label) continue;
        for (const Voice& voice : engine.voices) p.ComboAdd(组合框_发音人, voice.label);
        // For 个性化语音引擎 the default index 2 selects 小蓉（四川话）.
        p.ComboSelectByText(组合框_发音人, engine.voices[engine.defaultVoice].label);
        return;
    }
}

void RefillLevelList(App& app) {
    Platform& p = app.platform;
    p.ComboClear(组合框_压缩等级);
    // The codec is told by its first three bytes: "amr-wb-fx" is an "amr".
    const std::string prefix = SelectedItemText(p, 组合框_音频编码).substr(0, 3);
    // raw gets one "无压缩" item, amr-family codecs get 0..7 with 5 selected, and speex-family codecs
    // get 0..10 with 7 selected; any other prefix leaves the list empty.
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
    for (std::size_t i = 0; i < kEngines.size(); ++i) {
        p.ComboInsert(组合框_引擎类型, static_cast<int>(i), kEngines[i].label);
    }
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
    // Runs last, once every list holds the texts it selects.
    SelectDefaults(app);
}

void SelectDefaults(App& app) {
    Platform& p = app.platform;
    p.ComboSelectByText(组合框_引擎类型, kEngines[kDefaultEngine].label);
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
