// The main window's description: its 29 controls, the status bar's parts and
// the six event bindings. Constant data; any thread may read it.
#pragma once

#include "platform/window_description.h"

namespace vw {

const WindowDescription& MainWindowDescription();

// The sample sentence the edit box holds when created (64 bytes in GBK).
extern const std::string_view kSampleSentence;

}  // namespace vw
