#include "platform/files.h"
namespace vw {
std::string ExecutableFolder() { return "."; }
WriteOutcome WriteNewFileAtomically(const std::string&, std::span<const std::uint8_t>) {
    return WriteOutcome::Failed;
}
}  // namespace vw
