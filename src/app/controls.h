// The numbers of the main window and its controls, named as the window
// description names them. Constants only; any thread may use them.
#pragma once

#include "platform/window_description.h"

namespace vw::control {

// This is a plain std::uint32_t rather than a ControlNumber; it is the window's own number and the
// first field of the description built in main_window_description.cpp.
inline constexpr std::uint32_t kMainWindow = 0x52010001;
// The Event::Created binding names this number, so OnMainWindowCreated runs when it is created.
inline constexpr ControlNumber kMainWindowEntry = 0x06010000;

// These eight sit directly on the window; the description gives them the window as their parent.
inline constexpr ControlNumber 编辑框1 = 0x160104c2;
inline constexpr ControlNumber 按钮_开始合成 = 0x16010015;
inline constexpr ControlNumber 选择框1 = 0x1601056e;
inline constexpr ControlNumber 图片框1 = 0x1601058d;
inline constexpr ControlNumber 标签11 = 0x16010592;
inline constexpr ControlNumber 状态条1 = 0x1601053c;
inline constexpr ControlNumber 分组框1 = 0x160104c4;
inline constexpr ControlNumber 窗口EX1 = 0x16010581;

// Each 标签N caption pairs with the list beside it, all inside 分组框1; index 0 of 组合框_音频格式 is the one
// that gives the 8000 rate when the WAVE header is written.
inline constexpr ControlNumber 标签1 = 0x160104c5;
inline constexpr ControlNumber 组合框_引擎类型 = 0x160104c6;
inline constexpr ControlNumber 标签7 = 0x160104d3;
inline constexpr ControlNumber 组合框_文本编码 = 0x160104d4;
inline constexpr ControlNumber 标签6 = 0x160104d1;
inline constexpr ControlNumber 组合框_文本类型 = 0x160104d2;
inline constexpr ControlNumber 标签10 = 0x160104d9;
inline constexpr ControlNumber 组合框_音频格式 = 0x160104da;
inline constexpr ControlNumber 标签9 = 0x160104d7;
inline constexpr ControlNumber 组合框_音频编码 = 0x160104d8;
inline constexpr ControlNumber 标签2 = 0x160104df;
inline constexpr ControlNumber 组合框_压缩等级 = 0x160104e0;
inline constexpr ControlNumber 标签5 = 0x160104cf;
inline constexpr ControlNumber 组合框_发音人 = 0x160104d0;
inline constexpr ControlNumber 标签8 = 0x160104d5;
inline constexpr ControlNumber 组合框_背景音 = 0x160104d6;
inline constexpr ControlNumber 标签3 = 0x160104c9;
inline constexpr ControlNumber 组合框_语速 = 0x160104ca;
inline constexpr ControlNumber 标签4 = 0x160104cb;
inline constexpr ControlNumber 组合框_音量 = 0x160104cc;
inline constexpr ControlNumber 按钮_恢复默认 = 0x160104db;

}  // namespace vw::control
