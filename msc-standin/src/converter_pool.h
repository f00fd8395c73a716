// A few background threads that turn the engine's audio into the caller's
// format, so that conversion runs beside synthesis instead of after it. Any
// thread may post work. The threads are detached and the pool is never
// destroyed, so neither holds up the end of the process.
#pragma once

#include <functional>

namespace msc {

// Runs the task soon on one of the pool's threads. Tasks may run in any
// order and at the same time as each other.
void PostConversion(std::function<void()> task);

}  // namespace msc
