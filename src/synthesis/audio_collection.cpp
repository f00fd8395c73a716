#include "app/app.h"
namespace vw {
void CollectAudio(App&) {}
}  // namespace vw
