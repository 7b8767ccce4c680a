#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace lorvane {

// Notifications by name ("RefreshMediaFilesNotification", "HeadSetUnpluggedNotification", ...),
// posted from any thread and delivered to their observers on the main thread.
class NotificationCenter {
  public:
    using Observer = std::function<void()>;

    static NotificationCenter& defaultCenter();

    // Returns a token for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    // An observer removed before a posted notification is delivered does not receive it.
    void removeObserver(int token);
    void post(const std::string& name);

  private:
    void deliver(const std::string& name);

    std::mutex lock_;  // guards the two members below
    std::map<int, std::pair<std::string, Observer>> observers_;
    int nextToken_ = 1;
};

}  // namespace lorvane
