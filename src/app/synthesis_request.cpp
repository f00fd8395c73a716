#include "app/app.h"
namespace vw {
void StartSynthesis(App&) {}
bool SettingsComplete(App&) { return false; }
std::int32_t EndCurrentSession(App&) { return 0; }
}  // namespace vw
