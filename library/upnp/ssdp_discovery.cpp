/*
 * Keeps a table of the UPnP media servers on the network current. libupnp's callback passes
 * advertisements and search answers to handleDiscovery, which renews a known device at once and
 * queues a description fetch for a new one; fetch then puts the server in the table. A watcher
 * thread sleeps until the next entry runs out and is woken through expiryGeneration_ when the
 * table may have changed. lock_ guards the flags these threads share, and stopping_ makes late
 * work return early at exit.
 */
#include "library/upnp/ssdp_discovery.h"

#include <iostream>

#include <upnp/upnp.h>
#include <upnp/upnptools.h>

#include "library/upnp/content_directory.h"

namespace lorvane {
namespace {

constexpr const char* kMediaServerPrefix = "urn:schemas-upnp-org:device:MediaServer:";
constexpr int kSearchSeconds = 3;
// Advertisements without a usable max-age still count this long (the usual announced value).
constexpr int kDefaultMaxAge = 1800;

int onDiscovery(Upnp_EventType type, const void* event, void* cookie) {
    static_cast<SsdpDiscovery*>(cookie)->handleDiscovery(type, event);
    return 0;
}

std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

}  // namespace

SsdpDiscovery& SsdpDiscovery::shared() {
    static SsdpDiscovery discovery;
    return discovery;
}

SsdpDiscovery::SsdpDiscovery() = default;

// stopping_ is set first so that new searches and queued fetches give up. The lock is released
// before libupnp shuts down because a callback still running may need it in handleDiscovery, and
// waiting for that callback while holding it would deadlock.
SsdpDiscovery::~SsdpDiscovery() {
    std::unique_lock guard(lock_);
    stopping_ = true;
    const bool started = started_;
    guard.unlock();
    if (started) {
        // No callback runs after this returns.
        UpnpUnRegisterClient(handle_);
        UpnpFinish();
    }
    // Wakes the watcher, which may be asleep with no deadline, so that join can return.
    expiryMayHaveChanged();
    if (expiryWatcher_.joinable()) {
        expiryWatcher_.join();
    }
}

// A failure is remembered: later calls return false without trying libupnp again.
bool SsdpDiscovery::start() {
    if (started_ || failed_) {
        return started_;
    }
    int status = UpnpInit2(nullptr, 0);
    if (status != UPNP_E_SUCCESS) {
        std::cerr << "SsdpDiscovery: start failed (" << UpnpGetErrorMessage(status) << ")"
                  << std::endl;
        failed_ = true;
        return false;
    }
    UpnpClient_Handle handle = -1;
    status = UpnpRegisterClient(&onDiscovery, this, &handle);
    if (status != UPNP_E_SUCCESS) {
        std::cerr << "SsdpDiscovery: register failed (" << UpnpGetErrorMessage(status) << ")"
                  << std::endl;
        // Undoes UpnpInit2 here, as the destructor calls UpnpFinish only when started_ is set.
        UpnpFinish();
        failed_ = true;
        return false;
    }
    handle_ = handle;
    started_ = true;
    expiryWatcher_ = std::thread([this] { watchExpiry(); });
    return true;
}

bool SsdpDiscovery::search() {
    std::lock_guard guard(lock_);
    if (stopping_ || !start()) {
        return false;
    }
    const int status = UpnpSearchAsync(handle_, kSearchSeconds, kMediaServerDeviceType, this);
    if (status != UPNP_E_SUCCESS) {
        std::cerr << "SsdpDiscovery: search failed (" << UpnpGetErrorMessage(status) << ")"
                  << std::endl;
        return false;
    }
    return true;
}

void SsdpDiscovery::handleDiscovery(int eventType, const void* event) {
    if (eventType != UPNP_DISCOVERY_ADVERTISEMENT_ALIVE &&
        eventType != UPNP_DISCOVERY_SEARCH_RESULT &&
        eventType != UPNP_DISCOVERY_ADVERTISEMENT_BYEBYE) {
        return;
    }
    const auto* discovery = static_cast<const UpnpDiscovery*>(event);
    if (UpnpDiscovery_get_ErrCode(discovery) != UPNP_E_SUCCESS) {
        return;
    }
    const std::string udn = text(UpnpDiscovery_get_DeviceID_cstr(discovery));
    if (udn.empty()) {
        return;
    }
    if (eventType == UPNP_DISCOVERY_ADVERTISEMENT_BYEBYE) {
        table_->remove(udn);
        return;
    }
    const std::string type = text(UpnpDiscovery_get_DeviceType_cstr(discovery));
    // Matches at position 0 and leaves the version open: MediaServer:2 passes as well as
    // MediaServer:1.
    if (type.rfind(kMediaServerPrefix, 0) != 0) {
        return;
    }
    const int expires = UpnpDiscovery_get_Expires(discovery);
    const int maxAge = expires > 0 ? expires : kDefaultMaxAge;
    const auto expiry = DeviceTable::Clock::now() + std::chrono::seconds(maxAge);
    // A device already in the table just gets a new expiry, without another fetch; the watcher
    // then has to work out its deadline again.
    if (table_->renew(udn, expiry)) {
        expiryMayHaveChanged();
        return;
    }
    const std::string location = text(UpnpDiscovery_get_Location_cstr(discovery));
    {
        std::lock_guard guard(lock_);
        // insert reports false when this UDN is already being fetched, so repeated advertisements
        // during a fetch don't queue another.
        if (stopping_ || location.empty() || !fetching_.insert(udn).second) {
            return;
        }
    }
    fetchQueue_.addOperation([this, udn, location, maxAge] { fetch(udn, location, maxAge); });
}

void SsdpDiscovery::fetch(const std::string& udn, const std::string& location, int maxAge) {
    {
        // At exit the queue runs what is left: no network for it then.
        std::lock_guard guard(lock_);
        if (stopping_) {
            return;
        }
    }
    std::optional<MediaServer> server = fetchMediaServer(location);
    {
        std::lock_guard guard(lock_);
        // Cleared whether or not the fetch succeeded, so a later advertisement can try again.
        fetching_.erase(udn);
        if (stopping_) {
            return;
        }
    }
    // The table is keyed by the advertised UDN so that bye-bye finds the entry.
    if (server && !server->friendlyName.empty()) {
        server->udn = udn;
        table_->update(*server, DeviceTable::Clock::now() + std::chrono::seconds(maxAge));
        expiryMayHaveChanged();
    }
}

void SsdpDiscovery::expiryMayHaveChanged() {
    {
        std::lock_guard guard(lock_);
        ++expiryGeneration_;
    }
    expiryChanged_.notify_all();
}

void SsdpDiscovery::watchExpiry() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        // Read before the lock is dropped: if a change moves the count from 4 to 5 while expire
        // runs, the wait below sees 5 != 4 and loops at once instead of sleeping past it.
        const unsigned seen = expiryGeneration_;
        guard.unlock();
        const auto next = table_->expire(DeviceTable::Clock::now());
        guard.lock();
        const auto woken = [&] { return stopping_ || expiryGeneration_ != seen; };
        if (next) {
            expiryChanged_.wait_until(guard, *next, woken);
        } else {
            expiryChanged_.wait(guard, woken);
        }
    }
}

}  // namespace lorvane
