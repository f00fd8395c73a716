/*
 * Runs a synthesis request from the start button: it checks the text and settings, encodes the
 * text, replaces the session held in App::sessionIdentifier with a new one, sends the text and
 * then collects the audio. A failed check only sets the status text and leaves the session and the
 * generation untouched.
 */
#include <optional>
#include <string>

#include "app/app.h"
#include "app/controls.h"
#include "base/text_encoding.h"

namespace vw {

using namespace control;

namespace {
// "正常关闭" in GBK: the library takes its texts in the local code page.
constexpr const char* kEndReason = "\xD5\xFD\xB3\xA3\xB9\xD8\xB1\xD5";
}  // namespace

void StartSynthesis(App& app) {
    Platform& p = app.platform;

    const std::string text = p.EditText(编辑框1);
    if (RemoveSpaces(text).empty()) {
        p.SetStatusText("请输入要合成语音的文本");
        return;
    }
    if (!SettingsComplete(app)) {
        p.SetStatusText("请将合成参数设置完整!");
        return;
    }
    const TextEncoding encoding = TextEncodingNamed(SelectedItemText(p, 组合框_文本编码));
    std::optional<std::string> bytes = EncodeText(text, encoding);
    if (!bytes) {
        p.SetStatusText("文本含有所选编码无法表示的字符");
        return;
    }
    // Bumped only after every check passes and before any session work, so a collection still
    // running inside CollectAudio's event processing can see that a newer request has begun.
    ++app.requestGeneration;

    if (!app.sessionIdentifier.empty()) EndCurrentSession(app);
    BeginSession(app);
    if (app.sessionIdentifier.empty()) {
        p.SetStatusText("启动会话失败，请检查appid是否可用");
        return;
    }

    // Counted before the extra terminator is added, so the library is told the length of the text
    // alone.
    const auto length = static_cast<std::uint32_t>(bytes->size());
    bytes->push_back('\0');  // with the string's own, a terminator wide enough for UTF-16
    if (app.speech.QTTSTextPut(app.sessionIdentifier.c_str(), bytes->c_str(), length, "") != 0) {
        p.SetStatusText("发送转换文本失败");
        return;
    }
    p.SetStatusText("成功发送转换文本，等待返回结果中......");
    CollectAudio(app);
}

bool SettingsComplete(App& app) {
    Platform& p = app.platform;
    return p.ComboSelection(组合框_发音人) != -1 && p.ComboSelection(组合框_压缩等级) != -1;
}

std::int32_t EndCurrentSession(App& app) {
    if (app.sessionIdentifier.empty()) return 0;
    return app.speech.QTTSSessionEnd(app.sessionIdentifier.c_str(), kEndReason);
}

}  // namespace vw
