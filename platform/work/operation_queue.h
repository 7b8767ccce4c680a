#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace lorvane {

// One unit of work of an OperationQueue. Cancelling it before it starts means it never runs; a
// running operation can look at isCancelled() to stop early.
class Operation {
  public:
    Operation(std::function<void()> work, std::string kind)
        : work_(std::move(work)), kind_(std::move(kind)) {}

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    const std::string& kind() const { return kind_; }
    void run() { work_(); }

  private:
    std::function<void()> work_;
    const std::string kind_;
    std::atomic<bool> cancelled_ = false;
};

// A serial queue on a thread of its own: operations run one at a time, in the order added.
// Destruction waits for the running operation and joins; what has not started is cancelled, or
// run first when the queue was made with `Leftovers::Run` (a store whose writes must land).
class OperationQueue {
  public:
    enum class Leftovers { Cancel, Run };

    explicit OperationQueue(Leftovers leftovers = Leftovers::Cancel);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // `kind` names the operation for cancelQueued (e.g. "seek").
    std::shared_ptr<Operation> addOperation(std::function<void()> work, std::string kind = {});
    // Runs `work` on the queue behind everything added before, and returns when it has run (or
    // was cancelled). Never call it from an operation of the same queue.
    void addOperationAndWait(std::function<void()> work);
    // The same, handing back what `work` returns or throws. Throws std::runtime_error when the
    // operation was cancelled before it ran.
    template <typename Work>
    auto sync(Work work) -> decltype(work());
    // Cancels every operation that has not started; the running one is asked to stop.
    void cancelAllOperations();
    // Cancels the operations of one kind that have not started.
    void cancelQueued(const std::string& kind);
    // Returns once nothing is queued or running.
    void waitUntilAllOperationsAreFinished();

  private:
    void run();

    // Guards queue_, running_, stopping_.
    std::mutex lock_;
    std::condition_variable signal_;
    std::deque<std::shared_ptr<Operation>> queue_;
    std::shared_ptr<Operation> running_;
    bool stopping_ = false;
    const Leftovers leftovers_;
    std::thread thread_;
};

template <typename Work>
auto OperationQueue::sync(Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::exception_ptr failure;
    bool ran = false;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    addOperationAndWait([&] {
        ran = true;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                result.emplace(work());
            }
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!ran) {
        throw std::runtime_error("the queue's work was cancelled");
    }
    if constexpr (!std::is_void_v<Result>) {
        return std::move(*result);
    }
}

}  // namespace lorvane
