#include "app/app.h"
namespace vw {
std::vector<std::uint8_t> BuildWaveImage(App&, std::span<const std::uint8_t>) { return {}; }
}  // namespace vw
