#include "library/directory_watcher_event_proxy.h"

#include <Poco/Exception.h>
#include <Poco/ThreadPool.h>
#include <Poco/Timer.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lorvane {

namespace {

// Settle timers take their threads from a pool of their own, so that they neither wait for nor
// starve the other users of POCO's default pool (16 threads at most). A timer holds a thread
// only while files are pending.
Poco::ThreadPool& settleTimerThreads() {
    static Poco::ThreadPool pool(1, 256, 60);
    return pool;
}

// An item that is gone again (created and deleted at once) counts as a file: its removal follows
// and takes it off the pending files.
bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

DirectoryWatcherEventProxy::DirectoryWatcherEventProxy(DirectoryWatcherEventProxyDelegate& owner,
                                                       long settleInterval)
    : owner_(owner), settleInterval_(std::max(1L, settleInterval)) {}

DirectoryWatcherEventProxy::~DirectoryWatcherEventProxy() {
    stop();
}

void DirectoryWatcherEventProxy::itemAdded(const void*,
                                           const Poco::DirectoryWatcher::DirectoryEvent& event) {
    std::shared_ptr<Poco::Timer> replaced;  // released after the lock
    try {
        const std::string& path = event.item.path();
        std::lock_guard guard(lock_);
        if (stopped_) {
            return;
        }
        if (isFolder(path)) {
            owner_.directoryWatcherEventProxyItemAdded(path);
            return;
        }
        pendingFiles_.try_emplace(path, Clock::now());  // a pending file keeps its time
        // A new timer for the first pending file; also when the last start found no thread.
        if (pendingFiles_.size() == 1 || !timer_) {
            replaced = std::move(timer_);
            timer_ = startTimer();
        }
    } catch (...) {
        // Losing this report is better than ending the folder watcher's thread.
    }
}

void DirectoryWatcherEventProxy::itemModified(const void*,
                                              const Poco::DirectoryWatcher::DirectoryEvent& event) {
    try {
        std::lock_guard guard(lock_);
        const auto pending = pendingFiles_.find(event.item.path());
        if (pending != pendingFiles_.end()) {
            pending->second = Clock::now();
        }
        // Changes of files already reported are not news.
    } catch (...) {
    }
}

void DirectoryWatcherEventProxy::itemRemoved(const void*,
                                             const Poco::DirectoryWatcher::DirectoryEvent& event) {
    try {
        const std::string& path = event.item.path();
        // Under the lock, so that a settle check cannot report the file as added after its
        // removal was reported.
        std::lock_guard guard(lock_);
        if (stopped_) {
            return;
        }
        pendingFiles_.erase(path);
        // Also for a file whose addition was never reported: the list may hold it from a read
        // of the folder.
        owner_.directoryWatcherEventProxyItemRemoved(path);
    } catch (...) {
    }
}

void DirectoryWatcherEventProxy::stop() {
    std::shared_ptr<Poco::Timer> timer;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        pendingFiles_.clear();
        timer = std::move(timer_);
    }
    // Outside the lock: this waits for a check in progress, and a check takes the lock.
    timer.reset();
}

void DirectoryWatcherEventProxy::settleCheck(Poco::Timer& timer) {
    std::lock_guard guard(lock_);
    if (stopped_) {
        return;
    }
    const auto now = Clock::now();
    std::vector<std::string> settled;
    for (const auto& [path, lastEvent] : pendingFiles_) {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastEvent);
        if (quiet.count() > settleInterval_) {
            settled.push_back(path);
        }
    }
    for (const auto& path : settled) {
        pendingFiles_.erase(path);
        owner_.directoryWatcherEventProxyItemAdded(path);
    }
    if (pendingFiles_.empty()) {
        timer.setPeriodicInterval(0);  // ends the timer's thread after this check
    }
}

std::shared_ptr<Poco::Timer> DirectoryWatcherEventProxy::startTimer() {
    auto timer = std::make_shared<Poco::Timer>(0, settleInterval_);
    try {
        timer->start(Poco::TimerCallback<DirectoryWatcherEventProxy>(
                         *this, &DirectoryWatcherEventProxy::settleCheck),
                     settleTimerThreads());
    } catch (const Poco::Exception&) {
        return nullptr;  // no thread free: the next added file tries again
    }
    return timer;
}

}  // namespace lorvane
