#pragma once

#include <Poco/DirectoryWatcher.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "library/directory_watcher_event_proxy_delegate.h"

namespace Poco {
class Timer;
}

namespace lorvane {

// Turns a folder watcher's events into reports of whole items: a folder and a removal at once, a
// file only once no change of it was seen for the settle interval, so that nobody reads a file
// that is still being copied. Subscribe the three handlers to the folder watcher's events.
class DirectoryWatcherEventProxy {
  public:
    // `owner` must outlive this proxy's reports, which end with stop().
    DirectoryWatcherEventProxy(DirectoryWatcherEventProxyDelegate& owner, long settleInterval);
    // Stops, if that has not been done.
    ~DirectoryWatcherEventProxy();
    DirectoryWatcherEventProxy(const DirectoryWatcherEventProxy&) = delete;
    DirectoryWatcherEventProxy& operator=(const DirectoryWatcherEventProxy&) = delete;

    // Handlers for the folder watcher's thread. They never throw: an exception would end that
    // thread and with it every later event.
    void itemAdded(const void* sender, const Poco::DirectoryWatcher::DirectoryEvent& event);
    void itemModified(const void* sender, const Poco::DirectoryWatcher::DirectoryEvent& event);
    void itemRemoved(const void* sender, const Poco::DirectoryWatcher::DirectoryEvent& event);

    // Ends the settle checks, waiting for one in progress; no report reaches the owner after it
    // returns. The handlers may still be called; they do nothing then.
    void stop();

  private:
    using Clock = std::chrono::steady_clock;

    // Every settle interval on the timer's thread: reports the files that have settled.
    void settleCheck(Poco::Timer& timer);
    // A running settle timer, or none when no thread was available for it. Called under lock_.
    std::shared_ptr<Poco::Timer> startTimer();

    DirectoryWatcherEventProxyDelegate& owner_;
    const long settleInterval_;  // milliseconds

    // Guards the three below. Every report to the owner is made while holding it. Never destroy
    // a timer while holding it: stopping a timer waits for its check, which takes this lock.
    std::mutex lock_;
    std::shared_ptr<Poco::Timer> timer_;
    std::map<std::string, Clock::time_point> pendingFiles_;  // path -> time of its last event
    bool stopped_ = false;
};

}  // namespace lorvane
