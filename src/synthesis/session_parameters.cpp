/*
 * Builds the session parameter string from the current list selections and begins a speech
 * session. The returned identifier is stored in app.sessionIdentifier, which is empty when no
 * session was begun.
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

// Codes are chosen by a list's index, never by its item text.
constexpr std::array<std::string_view, 2> kTextTypeCodes = {"text", "ssml"};

constexpr std::string_view kNoSuchChoice = "“多项选择”命令的索引值参数小于零或超出了所提供参数表范围";

// A negative or too-large index calls RunTimeError with code 9 before the table is indexed.
template <typename Table>
auto& RowAt(Platform& platform, const Table& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
        platform.RunTimeError(9, kNoSuchChoice);
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

void BeginSession(App& app) {
    Platform& p = app.platform;

    const Engine& engine = RowAt(p, kEngines, p.ComboSelection(组合框_引擎类型));
    const std::string_view engineCode = engine.code;
    // The voice index is looked up in the selected engine's own voice table, so the same index
    // names different voices under different engines.
    const std::string_view voiceCode = RowAt(p, engine.voices, p.ComboSelection(组合框_发音人)).code;
    const std::string speed = SelectedItemText(p, 组合框_语速);
    const std::string volume = SelectedItemText(p, 组合框_音量);
    const std::string_view textType = RowAt(p, kTextTypeCodes, p.ComboSelection(组合框_文本类型));
    const std::string textEncoding = SelectedItemText(p, 组合框_文本编码);
    const std::string background = SelectedItemText(p, 组合框_背景音);
    const int codecIndex = p.ComboSelection(组合框_音频编码);
    const std::string codec = p.ComboItemText(组合框_音频编码, codecIndex);
    // The first codec, "raw", takes no level; the test is on the index.
    const std::string levelSuffix =
        codecIndex == 0 ? std::string() : ";" + SelectedItemText(p, 组合框_压缩等级);
    const std::string format = SelectedItemText(p, 组合框_音频格式);

    std::string parameters;
    // The pieces are joined in this fixed order into one comma-separated list that begins
    // "ssm=1,ent=".
    for (std::string_view piece : std::initializer_list<std::string_view>{
             "ssm=", "1", ",ent=", engineCode, ",vcn=", voiceCode, ",spd=", speed, ",vol=", volume,
             ",ttp=", textType, ",tte=", textEncoding, ",bgs=", background, ",aue=", codec,
             levelSuffix, ",auf=", format}) {
        parameters.append(piece);
    }

    // No error code is requested here. A null identifier is stored as an empty string.
    const char* identifier = app.speech.QTTSSessionBegin(parameters.c_str(), nullptr);
    app.sessionIdentifier = identifier ? std::string(identifier) : std::string();
}

}  // namespace vw
