// The run time's error box: its title and text, and a seam through which a
// test answers the box instead of a user (the box then is not shown).
// Window thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <QString>

namespace vw {

inline const QString kErrorBoxTitle = QStringLiteral("错误");

// "运行时出错!", "错误代码：<code>" unless code is 0, "错误信息：<message>",
// then the window's and the current control's numbers, a blank line between
// each two.
QString ErrorBoxText(int code, std::string_view message, std::uint32_t windowNumber,
                     std::uint32_t controlNumber);

// Answers the box in place of a user; empty restores the real box. The answer
// may throw to stop the caller; if it returns, the process ends as after the
// real box.
using ErrorBoxAnswer = std::function<void(const QString& title, const QString& text)>;
void SetErrorBoxAnswer(ErrorBoxAnswer answer);

// Shows the modal box with no owner, error icon and OK button, and returns
// once it is closed (or the seam has answered).
void ShowErrorBox(const QString& title, const QString& text);

}  // namespace vw
