// Naming the sound file: "语音" followed by the local date and time and
// ".wav"; a name already taken gets "(2)", "(3)", ... before ".wav", so no
// earlier file is ever replaced. Pure functions; any thread.
#pragma once

#include <string>

#include "base/local_time.h"

namespace vw {

// "%d年%d月%d日" and the time part that fits: "%d时%d分%d秒" when the
// second is not 0, "%d时%d分" on a full minute, "%d时" on a full hour,
// nothing at midnight.
std::string DateTimeText(const LocalTime& time);

// "语音" + DateTimeText + ".wav"; `copy` above 1 adds "(copy)" before ".wav".
std::string SoundFileName(const LocalTime& time, int copy = 1);

}  // namespace vw
