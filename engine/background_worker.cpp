/*
 * Runs a work function repeatedly on a thread that can be stopped and started again. An atomic
 * flag ends the loop between two calls of the work, while the mutex keeps start, stop and join
 * from touching the thread object at once.
 */
#include "engine/background_worker.h"

#include <exception>
#include <system_error>

namespace lorvane {

BackgroundWorker::BackgroundWorker(Work work, ErrorHandler errorHandler)
    : work_(std::move(work)), errorHandler_(std::move(errorHandler)) {}

BackgroundWorker::~BackgroundWorker() {
    stop();
}

void BackgroundWorker::start() {
    // Called before locking, because stop takes the same non-recursive mutex.
    stop();
    std::lock_guard guard(lock_);
    // Cleared before the thread exists, or its loop could see the old value and end at once.
    stopped_ = false;
    try {
        thread_ = std::make_unique<std::thread>([this] { run(); });
    } catch (const std::system_error& error) {
        stopped_ = true;
        throw std::system_error(error.code(), "thread constructor failed");
    }
}

void BackgroundWorker::stop() {
    std::lock_guard guard(lock_);
    stopped_ = true;
    joinThread();
}

void BackgroundWorker::join() {
    std::lock_guard guard(lock_);
    joinThread();
}

void BackgroundWorker::joinThread() {
    if (thread_) {
        thread_->join();
        thread_.reset();
    }
}

void BackgroundWorker::runLoop() {
    try {
        while (!stopped_) {
            if (!work_()) {
                stopped_ = true;
                return;
            }
        }
    } catch (const std::exception& error) {
        if (errorHandler_) {
            errorHandler_(std::this_thread::get_id(), error.what());
        }
    } catch (...) {
        if (errorHandler_) {
            errorHandler_(std::this_thread::get_id(), "unknown exception");
        }
    }
}

}  // namespace lorvane
