#pragma once

#include <functional>
#include <memory>
#include <string>

#include "library/directory_watcher_event_proxy_delegate.h"

namespace Poco {
class DirectoryWatcher;
}

namespace lorvane {

class DirectoryWatcher;
class DirectoryWatcherEventProxy;

// Told of the items that appear in and disappear from a watched folder, on the main thread.
class DirectoryWatcherDelegate {
  public:
    virtual ~DirectoryWatcherDelegate() = default;
    // A folder at once; a file once it has stopped changing for the settle interval.
    virtual void directoryWatcherItemAdded(DirectoryWatcher& watcher, const std::string& path) {}
    virtual void directoryWatcherItemRemoved(DirectoryWatcher& watcher, const std::string& path) {}
};

// Watches one folder (not its subfolders) from creation to destruction and tells its delegate
// of added and removed items by full path. A rename counts as the removal of the old name and
// the addition of the new one. A folder that cannot be watched (missing, not a folder, no
// inotify instance left) gives no reports and no error.
class DirectoryWatcher : public std::enable_shared_from_this<DirectoryWatcher>,
                         private DirectoryWatcherEventProxyDelegate {
  public:
    // Runs work on the main thread, queued behind what waits there; the application passes
    // runOnMain. It must never run the work on the calling thread.
    using Dispatcher = std::function<void(std::function<void()>)>;

    // `settleInterval` in milliseconds: how long a file must stay unchanged before it is
    // reported.
    static std::shared_ptr<DirectoryWatcher> directoryWatcherAtPath(const std::string& path,
                                                                    long settleInterval,
                                                                    Dispatcher dispatcher);
    // Stops watching: no report is made after it returns (it waits for a settle check in
    // progress), and reports still on their way to the main thread are dropped.
    ~DirectoryWatcher() override;
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    const std::string& watchDirectory() const { return watchDirectory_; }
    // Main thread. The delegate is not owned; clear it before the delegate goes.
    void setDelegate(DirectoryWatcherDelegate* delegate) { delegate_ = delegate; }
    DirectoryWatcherDelegate* delegate() const { return delegate_; }

  private:
    DirectoryWatcher(std::string path, long settleInterval, Dispatcher dispatcher);
    // Starts the folder watcher once reports can hold this object weakly.
    void startWatching();
    void directoryWatcherEventProxyItemAdded(const std::string& path) override;
    void directoryWatcherEventProxyItemRemoved(const std::string& path) override;
    // Posts a report to the main thread; it reaches the delegate if this watcher is still there.
    void forward(const std::string& path,
                 void (DirectoryWatcherDelegate::*report)(DirectoryWatcher&, const std::string&));

    const std::string watchDirectory_;
    const Dispatcher dispatcher_;
    DirectoryWatcherDelegate* delegate_ = nullptr;  // main thread only
    // Made on creation. On destruction both go to a releasing thread, which ends the folder
    // watcher's thread before it lets the proxy go.
    const std::shared_ptr<DirectoryWatcherEventProxy> proxy_;
    std::shared_ptr<Poco::DirectoryWatcher> folderWatcher_;  // empty when unwatchable
};

}  // namespace lorvane
