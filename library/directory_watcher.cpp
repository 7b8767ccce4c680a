#include "library/directory_watcher.h"

#include <Poco/Delegate.h>
#include <Poco/DirectoryWatcher.h>
#include <Poco/Exception.h>

#include "library/directory_watcher_event_proxy.h"
#include "platform/work/operation_queue.h"

namespace lorvane {

namespace {

// Only matters where POCO scans instead of asking the kernel; on Linux inotify reports at once.
constexpr int kScanIntervalSeconds = 5;

// Ends released folder watchers' threads. Destroyed at exit, after waiting for what is queued.
OperationQueue& folderWatcherReleaser() {
    static OperationQueue releaser(OperationQueue::Leftovers::Run);
    return releaser;
}

}  // namespace

std::shared_ptr<DirectoryWatcher> DirectoryWatcher::directoryWatcherAtPath(const std::string& path,
                                                                           long settleInterval,
                                                                           Dispatcher dispatcher) {
    std::shared_ptr<DirectoryWatcher> watcher(
        new DirectoryWatcher(path, settleInterval, std::move(dispatcher)));
    watcher->startWatching();
    return watcher;
}

DirectoryWatcher::DirectoryWatcher(std::string path, long settleInterval, Dispatcher dispatcher)
    : watchDirectory_(std::move(path)),
      dispatcher_(std::move(dispatcher)),
      proxy_(std::make_shared<DirectoryWatcherEventProxy>(
          static_cast<DirectoryWatcherEventProxyDelegate&>(*this), settleInterval)) {}

DirectoryWatcher::~DirectoryWatcher() {
    // After this nothing reaches this object: the proxy reports nothing more and its timer has
    // ended.
    proxy_->stop();
    if (folderWatcher_) {
        // POCO's thread looks for its stop only every 200 ms; the releaser waits for it, not the
        // main thread. The proxy must outlive the thread, which still calls it.
        folderWatcherReleaser().addOperation(
            [folderWatcher = std::move(folderWatcher_), proxy = proxy_]() mutable {
                folderWatcher.reset();
                proxy.reset();
            });
    }
}

void DirectoryWatcher::startWatching() {
    try {
        folderWatcher_ = std::make_shared<Poco::DirectoryWatcher>(
            watchDirectory_, Poco::DirectoryWatcher::DW_FILTER_ENABLE_ALL, kScanIntervalSeconds);
    } catch (const Poco::Exception&) {
        // Missing (FileNotFoundException), not a folder (InvalidArgumentException), or no
        // inotify instance or thread left (IOException, SystemException): nothing to report.
        return;
    }
    auto& proxy = *proxy_;
    folderWatcher_->itemAdded += Poco::delegate(&proxy, &DirectoryWatcherEventProxy::itemAdded);
    folderWatcher_->itemModified +=
        Poco::delegate(&proxy, &DirectoryWatcherEventProxy::itemModified);
    folderWatcher_->itemRemoved += Poco::delegate(&proxy, &DirectoryWatcherEventProxy::itemRemoved);
    // inotify reports renames as moves; uploads, mv and save-by-rename all arrive that way.
    folderWatcher_->itemMovedFrom +=
        Poco::delegate(&proxy, &DirectoryWatcherEventProxy::itemRemoved);
    folderWatcher_->itemMovedTo += Poco::delegate(&proxy, &DirectoryWatcherEventProxy::itemAdded);
}

void DirectoryWatcher::directoryWatcherEventProxyItemAdded(const std::string& path) {
    forward(path, &DirectoryWatcherDelegate::directoryWatcherItemAdded);
}

void DirectoryWatcher::directoryWatcherEventProxyItemRemoved(const std::string& path) {
    forward(path, &DirectoryWatcherDelegate::directoryWatcherItemRemoved);
}

void DirectoryWatcher::forward(const std::string& path,
                               void (DirectoryWatcherDelegate::*report)(DirectoryWatcher&,
                                                                        const std::string&)) {
    dispatcher_([watcher = weak_from_this(), path, report] {
        const auto owner = watcher.lock();
        if (owner && owner->delegate_) {
            (owner->delegate_->*report)(*owner, path);
        }
    });
}

}  // namespace lorvane
