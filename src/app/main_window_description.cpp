/*
 * Holds the main window's description as compile-time constants: each control's name, kind,
 * number, parent, caption and tab position, the two status-bar parts, and the event bindings that
 * tie controls to Routine values. ProgramStart hands it to Platform::LoadMainWindow through
 * MainWindowDescription, and every bound event then reaches Dispatch, which runs the matching
 * routine.
 */
#include "app/main_window_description.h"

#include <array>

#include "app/controls.h"

namespace vw {

using namespace control;
using K = ControlKind;

// The header's extern declaration, seen first, keeps external linkage on this const variable,
// which namespace scope would otherwise make internal; it stays outside the unnamed namespace for
// the same reason, and it becomes the edit box's initial text.
constexpr std::string_view kSampleSentence =
    "欢迎使用声线工坊，输入文字并选好发音人，按开始合成即可听到声音。";

namespace {

// Parent number meaning the window itself, given to every control not placed inside 分组框1.
constexpr ControlNumber kWindow = 0;

// Stacking order, first on top; tab order follows the reading order of the
// window's tables (edit box, start, check box, left column, right column).
constexpr std::array kControls = {
    ControlDescription{"标签11", K::Label, 标签11, kWindow, 382, 394, 80, 24, "打赏", 0},
    ControlDescription{"图片框1", K::PictureBox, 图片框1, kWindow, 372, 296, 96, 96, "", 0},
    ControlDescription{"窗口EX1", K::WindowSkin, 窗口EX1, kWindow, 0, 0, 48, 48, "", 0},
    ControlDescription{"选择框1", K::CheckBox, 选择框1, kWindow, 376, 275, 93, 16, "保存语音文件", 3},
    ControlDescription{"状态条1", K::StatusBar, 状态条1, kWindow, 3, 424, 469, 20, "", 0},
    ControlDescription{"标签2", K::Label, 标签2, 分组框1, 8, 155, 49, 13, "压缩等级", 0},
    ControlDescription{"组合框_压缩等级", K::ComboBox, 组合框_压缩等级, 分组框1, 61, 152, 114, 20, "", 9},
    ControlDescription{"按钮_恢复默认", K::Button, 按钮_恢复默认, 分组框1, 273, 151, 80, 22, "默认值", 14},
    ControlDescription{"标签10", K::Label, 标签10, 分组框1, 8, 102, 49, 13, "音频格式", 0},
    ControlDescription{"组合框_音频格式", K::ComboBox, 组合框_音频格式, 分组框1, 61, 99, 114, 20, "", 7},
    ControlDescription{"标签9", K::Label, 标签9, 分组框1, 8, 129, 49, 13, "音频编码", 0},
    ControlDescription{"组合框_音频编码", K::ComboBox, 组合框_音频编码, 分组框1, 61, 126, 114, 20, "", 8},
    ControlDescription{"标签8", K::Label, 标签8, 分组框1, 194, 52, 34, 13, "背景音", 0},
    ControlDescription{"组合框_背景音", K::ComboBox, 组合框_背景音, 分组框1, 237, 49, 114, 20, "", 11},
    ControlDescription{"标签7", K::Label, 标签7, 分组框1, 8, 50, 49, 13, "文本编码", 0},
    ControlDescription{"组合框_文本编码", K::ComboBox, 组合框_文本编码, 分组框1, 61, 47, 114, 20, "", 5},
    ControlDescription{"标签6", K::Label, 标签6, 分组框1, 8, 76, 49, 13, "文本类型", 0},
    ControlDescription{"组合框_文本类型", K::ComboBox, 组合框_文本类型, 分组框1, 61, 73, 114, 20, "", 6},
    ControlDescription{"标签5", K::Label, 标签5, 分组框1, 194, 27, 34, 13, "发音人", 0},
    ControlDescription{"组合框_发音人", K::ComboBox, 组合框_发音人, 分组框1, 237, 24, 114, 20, "", 10},
    ControlDescription{"标签4", K::Label, 标签4, 分组框1, 194, 102, 34, 13, "音量", 0},
    ControlDescription{"组合框_音量", K::ComboBox, 组合框_音量, 分组框1, 237, 99, 114, 20, "", 13},
    ControlDescription{"标签3", K::Label, 标签3, 分组框1, 194, 77, 34, 13, "语速", 0},
    ControlDescription{"组合框_语速", K::ComboBox, 组合框_语速, 分组框1, 237, 74, 114, 20, "", 12},
    ControlDescription{"组合框_引擎类型", K::ComboBox, 组合框_引擎类型, 分组框1, 61, 21, 114, 20, "", 4},
    ControlDescription{"标签1", K::Label, 标签1, 分组框1, 8, 24, 49, 13, "引擎类型", 0},
    ControlDescription{"分组框1", K::GroupBox, 分组框1, kWindow, 7, 237, 360, 182, "语音设置", 0},
    ControlDescription{"编辑框1", K::EditBox, 编辑框1, kWindow, 7, 42, 461, 185, kSampleSentence, 1},
    ControlDescription{"按钮_开始合成", K::Button, 按钮_开始合成, kWindow, 377, 243, 87, 24, "开始合成", 2},
};

// Two parts: the first is blank at creation and the second carries a fixed caption.
constexpr std::array kStatusParts = {
    StatusBarPart{200, ""},
    StatusBarPart{400, "声线工坊 · 离线合成 · 更多工具见作者主页"},
};

// Six bindings; the picture box's press goes to IgnorePicturePress, for which Dispatch does
// nothing. The engine and audio-codec lists refill their dependent lists only on a user's
// selection, which is why SelectDefaults refills them itself.
constexpr std::array kBindings = {
    EventBinding{kMainWindowEntry, Event::Created, Routine::OnMainWindowCreated},
    EventBinding{组合框_引擎类型, Event::ItemSelected, Routine::RefillVoiceList},
    EventBinding{组合框_音频编码, Event::ItemSelected, Routine::RefillLevelList},
    EventBinding{按钮_恢复默认, Event::Click, Routine::SelectDefaults},
    EventBinding{按钮_开始合成, Event::Click, Routine::StartSynthesis},
    EventBinding{图片框1, Event::LeftButtonPressed, Routine::IgnorePicturePress},
};

// Ties the window number, the entry control whose creation fires OnMainWindowCreated, and the
// title to the three tables above.
constexpr WindowDescription kDescription{
    kMainWindow, kMainWindowEntry, "[青砚工具箱]声线工坊V1.1", 475, 446, 50, 50,
    kControls, kStatusParts, kBindings,
};

}  // namespace

// Returns the one constant object, so the reference stays valid for the whole run.
const WindowDescription& MainWindowDescription() { return kDescription; }

}  // namespace vw
