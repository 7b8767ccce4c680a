#pragma once

#include <string>

namespace lorvane {

// What a DirectoryWatcherEventProxy reports to its owner: on the folder watcher's thread
// (folders, removals) or on the settle timer's thread (files).
class DirectoryWatcherEventProxyDelegate {
  public:
    virtual ~DirectoryWatcherEventProxyDelegate() = default;
    virtual void directoryWatcherEventProxyItemAdded(const std::string& path) = 0;
    virtual void directoryWatcherEventProxyItemRemoved(const std::string& path) = 0;
};

}  // namespace lorvane
