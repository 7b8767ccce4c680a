/*
 * Keeps the list of found devices and tells observers before and after it changes. update, remove
 * and expire go through change, which holds changing_ throughout but lock_ only while the entries
 * are edited. Observers are called without lock_, so they can read the table. Where both mutexes
 * are needed, changing_ is taken first.
 */
#include "library/upnp/device_table.h"

#include <algorithm>

namespace lorvane {

void DeviceTable::addObserver(const std::shared_ptr<DeviceTableObserver>& observer) {
    std::lock_guard guard(lock_);
    observers_.push_back(observer);
}

std::vector<MediaServer> DeviceTable::devices() const {
    std::lock_guard guard(lock_);
    std::vector<MediaServer> devices;
    for (const Entry& entry : entries_) {
        devices.push_back(entry.device);
    }
    return devices;
}

// Takes no lock itself: devices() does, and lock_ is not recursive. The filter works on the
// returned copy.
std::vector<MediaServer> DeviceTable::mediaServers() const {
    std::vector<MediaServer> servers = devices();
    std::erase_if(servers, [](const MediaServer& device) {
        return device.deviceType != kMediaServerDeviceType;
    });
    return servers;
}

bool DeviceTable::contains(const std::string& udn) const {
    std::lock_guard guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.device.udn == udn; });
}

// Takes strong references under lock_ and calls them after releasing it, so an observer can call
// devices() without deadlock and cannot be destroyed during its call.
void DeviceTable::notify(bool after) {
    std::vector<std::shared_ptr<DeviceTableObserver>> observers;
    {
        std::lock_guard guard(lock_);
        std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
        for (const auto& observer : observers_) {
            if (auto strong = observer.lock()) {
                observers.push_back(std::move(strong));
            }
        }
    }
    for (const auto& observer : observers) {
        if (after) {
            observer->deviceTableDidChange();
        } else {
            observer->deviceTableWillChange();
        }
    }
}

// The passed function runs with lock_ held, so it must edit entries_ directly and not call
// contains() or devices().
template <typename Change>
void DeviceTable::change(Change&& change) {
    std::lock_guard turn(changing_);
    notify(false);
    {
        std::lock_guard guard(lock_);
        change();
    }
    notify(true);
}

void DeviceTable::update(const MediaServer& device, Clock::time_point expiry) {
    change([&] {
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
            return entry.device.udn == device.udn;
        });
        if (found == entries_.end()) {
            entries_.push_back({device, expiry});
        } else {
            *found = {device, expiry};
        }
    });
}

bool DeviceTable::renew(const std::string& udn, Clock::time_point expiry) {
    std::lock_guard guard(lock_);
    for (Entry& entry : entries_) {
        if (entry.device.udn == udn) {
            // An entry's life is only extended: with 300 seconds left, a renewal for 100 changes
            // nothing. Observers are not told, as the list of devices stays the same.
            entry.expiry = std::max(entry.expiry, expiry);
            return true;
        }
    }
    return false;
}

void DeviceTable::remove(const std::string& udn) {
    // Spares observers a notification for an unknown device.
    if (!contains(udn)) {
        return;
    }
    change([&] {
        std::erase_if(entries_, [&](const Entry& entry) { return entry.device.udn == udn; });
    });
}

std::optional<DeviceTable::Clock::time_point> DeviceTable::expire(Clock::time_point now) {
    bool due = false;
    {
        std::lock_guard guard(lock_);
        due = std::any_of(entries_.begin(), entries_.end(),
                          [&](const Entry& entry) { return entry.expiry <= now; });
    }
    // The lock from the test above must be released by now, because change takes it again. With
    // expiries at 10, 20 and 30 and now at 20, the first two go and 30 is returned; an empty table
    // returns nothing.
    if (due) {
        change([&] {
            std::erase_if(entries_, [&](const Entry& entry) { return entry.expiry <= now; });
        });
    }
    std::lock_guard guard(lock_);
    std::optional<Clock::time_point> next;
    for (const Entry& entry : entries_) {
        if (!next || entry.expiry < *next) {
            next = entry.expiry;
        }
    }
    return next;
}

}  // namespace lorvane
