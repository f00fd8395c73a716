// Waiting until something holds, with a time limit: the tests' one way of
// waiting on other processes, files, windows and servers, never a fixed
// time. Any thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vw::test {

// Asks `condition` until its answer tests true, `limit` has passed, or
// `worthWaiting` (when given) says that waiting longer is pointless, say
// because the process that would bring it about has ended; gives the last
// answer (a bool, an optional, a pointer). The last ask comes at the limit or
// after it, so something that arrives in time is never missed.
template <typename Condition>
auto WaitUntil(std::chrono::steady_clock::duration limit, Condition condition,
               const std::function<bool()>& worthWaiting = {}) -> decltype(condition()) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto answer = condition();
        if (answer || std::chrono::steady_clock::now() >= deadline || (worthWaiting && !worthWaiting())) {
            return answer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vw::test
