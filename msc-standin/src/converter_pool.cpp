#include "converter_pool.h"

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
        // One core stays with the synthesis thread.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned threads = std::min(4u, cores - 1);
        for (unsigned i = 0; i < threads; ++i) std::thread([this] { Run(); }).detach();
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
