#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace lorvane {

// One thread that runs submitted work in submission order. `sync` waits for its work, `async`
// returns at once; work submitted after an `async` sees its effects.
class SerialQueue {
  public:
    SerialQueue();
    // Runs what is still queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);

    template <typename Work>
    auto sync(Work work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

  private:
    void run();

    std::mutex lock_;  // guards the two below
    std::condition_variable signal_;
    std::deque<std::function<void()>> work_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace lorvane
