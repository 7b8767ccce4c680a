#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
// Destruction cancels what has not started, waits for the running operation and joins.
class OperationQueue {
  public:
    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // `kind` names the operation for cancelQueued (e.g. "seek").
    std::shared_ptr<Operation> addOperation(std::function<void()> work, std::string kind = {});
    // Runs `work` on the queue behind everything added before, and returns when it has run (or
    // was cancelled). Never call it from an operation of the same queue.
    void addOperationAndWait(std::function<void()> work);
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
    std::thread thread_;
};

}  // namespace lorvane
