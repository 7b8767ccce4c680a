#pragma once

#include <Poco/DirectoryWatcher.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "library/directory_watcher_event_proxy_delegate.h"

namespace lorvane {

// Turns a folder watcher's events into reports of whole items: a folder and a removal at once, a
// file only once no change of it was seen for the settle interval, so that nobody reads a file
// that is still being copied. Subscribe the three handlers to the folder watcher's events. The
// proxy's own settle thread reports settled files; it sleeps while nothing is pending.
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

    // The settle thread: waits for pending files and reports each once it has been quiet for the
    // settle interval; ends at stop().
    void settle();

    DirectoryWatcherEventProxyDelegate& owner_;
    const Clock::duration settleInterval_;

    // Guards the two below and wakes the settle thread. Every report to the owner is made while
    // holding it.
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Clock::time_point> pendingFiles_;  // path -> time of its last event
    bool stopped_ = false;
    std::thread settleThread_;  // last: starts once everything above exists; joined by stop()
};

}  // namespace lorvane
