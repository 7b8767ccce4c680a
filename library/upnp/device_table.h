#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/upnp/media_server.h"

namespace lorvane {

// Told around every change of a device table, on the thread that changes it (any thread). The
// two calls of one change come in pairs, and changes never overlap. Reading the table from
// inside the calls is fine; changing it is not.
class DeviceTableObserver {
  public:
    virtual ~DeviceTableObserver() = default;
    virtual void deviceTableWillChange() {}
    virtual void deviceTableDidChange() {}
};

// The root devices found on the network, in the order they were first found, each until its
// advertisement's max-age runs out or it says bye-bye. Keyed by UDN.
class DeviceTable {
  public:
    using Clock = std::chrono::steady_clock;

    // Observers are held weakly: one that is gone is no longer told.
    void addObserver(const std::shared_ptr<DeviceTableObserver>& observer);

    std::vector<MediaServer> devices() const;
    // The devices whose type is "urn:schemas-upnp-org:device:MediaServer:1", in table order.
    std::vector<MediaServer> mediaServers() const;
    bool contains(const std::string& udn) const;

    // Adds a device, or replaces the one with its UDN keeping its place.
    void update(const MediaServer& device, Clock::time_point expiry);
    // A known device announced itself again: its entry lives until `expiry`. False when unknown.
    bool renew(const std::string& udn, Clock::time_point expiry);
    void remove(const std::string& udn);
    // Drops the devices whose time is up at `now`; returns the next time one will be.
    std::optional<Clock::time_point> expire(Clock::time_point now);

  private:
    struct Entry {
        MediaServer device;
        Clock::time_point expiry;
    };
    template <typename Change>
    void change(Change&& change);
    void notify(bool after);

    std::mutex changing_;      // held for a whole change, notifications included: changes in turn
    mutable std::mutex lock_;  // guards the two below
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<DeviceTableObserver>> observers_;
};

}  // namespace lorvane
