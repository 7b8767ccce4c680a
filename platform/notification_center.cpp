#include "platform/notification_center.h"

#include <vector>

#include "platform/dispatch.h"

namespace lorvane {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard guard(lock_);
    const int token = nextToken_++;
    observers_.emplace(token, std::make_pair(name, std::move(observer)));
    return token;
}

void NotificationCenter::removeObserver(int token) {
    std::lock_guard guard(lock_);
    observers_.erase(token);
}

void NotificationCenter::post(const std::string& name) {
    runOnMain([this, name] { deliver(name); });
}

void NotificationCenter::deliver(const std::string& name) {
    std::vector<Observer> receivers;
    {
        std::lock_guard guard(lock_);
        for (const auto& [token, entry] : observers_) {
            if (entry.first == name) {
                receivers.push_back(entry.second);
            }
        }
    }
    // Called without the lock, so observers may add or remove observers.
    for (const auto& receiver : receivers) {
        receiver();
    }
}

}  // namespace lorvane
