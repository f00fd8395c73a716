#include "converter_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace msc {

namespace {

class ConverterPool {
public:
    ConverterPool() {
        // Conversion costs more than synthesis, so it may use every core the
        // process may run on; beyond four the engine cannot keep them busy.
        cpu_set_t cpus;
        const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
        const int threads = std::clamp(usable, 1, 4);
        for (int i = 0; i < threads; ++i) std::thread([this] { Run(); }).detach();
    }

    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace

void PostConversion(std::function<void()> task) {
    // Never destroyed: its threads may still be waiting when the process ends.
    static ConverterPool* pool = new ConverterPool;
    pool->Post(std::move(task));
}

}  // namespace msc
