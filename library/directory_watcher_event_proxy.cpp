#include "library/directory_watcher_event_proxy.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lorvane {

namespace {

// An item that is gone again (created and deleted at once) counts as a file: its removal follows
// and takes it off the pending files.
bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

DirectoryWatcherEventProxy::DirectoryWatcherEventProxy(DirectoryWatcherEventProxyDelegate& owner,
                                                       long settleInterval)
    : owner_(owner),
      settleInterval_(std::chrono::milliseconds(std::max(1L, settleInterval))),
      settleThread_([this] { settle(); }) {}

DirectoryWatcherEventProxy::~DirectoryWatcherEventProxy() {
    stop();
}

void DirectoryWatcherEventProxy::itemAdded(const void*,
                                           const Poco::DirectoryWatcher::DirectoryEvent& event) {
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
        changed_.notify_all();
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
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        pendingFiles_.clear();
        changed_.notify_all();
    }
    // Outside the lock: a check in progress holds it.
    if (settleThread_.joinable()) {
        settleThread_.join();
    }
}

void DirectoryWatcherEventProxy::settle() {
    std::unique_lock guard(lock_);
    while (!stopped_) {
        if (pendingFiles_.empty()) {
            changed_.wait(guard);
            continue;
        }
        const auto now = Clock::now();
        auto nextCheck = Clock::time_point::max();
        std::vector<std::string> settled;
        for (const auto& [path, lastEvent] : pendingFiles_) {
            const auto quietUntil = lastEvent + settleInterval_;
            if (now > quietUntil) {
                settled.push_back(path);
            } else {
                nextCheck = std::min(nextCheck, quietUntil);
            }
        }
        for (const auto& path : settled) {
            pendingFiles_.erase(path);
            try {
                owner_.directoryWatcherEventProxyItemAdded(path);
            } catch (...) {
                // Losing this report is better than ending the thread and every later one.
            }
        }
        if (nextCheck != Clock::time_point::max()) {
            // A later event of a file only moves its time on: it is looked at again then.
            changed_.wait_until(guard, nextCheck + std::chrono::milliseconds(1));
        }
    }
}

}  // namespace lorvane
