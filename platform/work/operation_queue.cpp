/*
 * Runs operations one after another on a worker thread, which takes them from the front of a deque
 * while callers add, cancel or wait under the same mutex. One condition variable serves both
 * sides: it wakes the worker for new work or shutdown, and wakes waiters when an operation has
 * left the queue or finished. Since both kinds of waiter share it, changes are announced with
 * notify_all.
 */
#include "platform/work/operation_queue.h"

#include <algorithm>

namespace lorvane {

// thread_ is declared last, so the mutex, the queue and the flags exist before run() touches them.
OperationQueue::OperationQueue(Leftovers leftovers)
    : leftovers_(leftovers), thread_([this] { run(); }) {}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        if (leftovers_ == Leftovers::Cancel) {
            for (auto& operation : queue_) {
                operation->cancel();
            }
            queue_.clear();
        }
        signal_.notify_all();
    }
    // Joined after the lock is released, because the worker needs it to finish its loop.
    thread_.join();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> work,
                                                        std::string kind) {
    auto operation = std::make_shared<Operation>(std::move(work), std::move(kind));
    std::lock_guard guard(lock_);
    // Once shutdown has begun the operation comes back cancelled and unqueued, so
    // addOperationAndWait does not block on it.
    if (stopping_) {
        operation->cancel();
        return operation;
    }
    queue_.push_back(operation);
    signal_.notify_all();
    return operation;
}

void OperationQueue::addOperationAndWait(std::function<void()> work) {
    const auto operation = addOperation(std::move(work));
    // Until it is done it is either queued or running; cancelling takes it out of the queue.
    std::unique_lock guard(lock_);
    signal_.wait(guard, [&] {
        return running_ != operation &&
               std::find(queue_.begin(), queue_.end(), operation) == queue_.end();
    });
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard guard(lock_);
    for (auto& operation : queue_) {
        operation->cancel();
    }
    queue_.clear();
    // This just sets a flag; the operation stays in running_ until its work returns.
    if (running_) {
        running_->cancel();
    }
    signal_.notify_all();
}

void OperationQueue::cancelQueued(const std::string& kind) {
    std::lock_guard guard(lock_);
    std::erase_if(queue_, [&](const std::shared_ptr<Operation>& operation) {
        if (operation->kind() != kind) {
            return false;
        }
        operation->cancel();
        return true;
    });
    signal_.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock guard(lock_);
    signal_.wait(guard, [&] { return queue_.empty() && !running_; });
}

void OperationQueue::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        signal_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        // Checking the queue rather than stopping_ lets leftovers run before the thread ends.
        if (queue_.empty()) {
            return;  // stopping, and nothing left to run
        }
        // Moved from queue to running_ under one lock, so a waiter cannot find the operation in
        // neither place before it is done.
        running_ = std::move(queue_.front());
        queue_.pop_front();
        if (!running_->isCancelled()) {
            // Unlocked while working, so others, and the work itself, can add or cancel
            // operations.
            guard.unlock();
            running_->run();
            guard.lock();
        }
        running_.reset();
        signal_.notify_all();
    }
}

}  // namespace lorvane
