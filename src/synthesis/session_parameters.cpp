#include "app/app.h"
namespace vw {
void BeginSession(App&) {}
}  // namespace vw
