#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "library/upnp/media_server_discovery.h"
#include "platform/work/operation_queue.h"

namespace lorvane {

// The process's UPnP control point, on libupnp's SSDP: searches for media servers and listens
// to their alive and bye-bye advertisements. A device found is added to the table once its
// description has been fetched (on a queue of its own, never on libupnp's threads); it leaves the
// table when it says bye-bye or its max-age runs out without a new advertisement.
class SsdpDiscovery : public MediaServerDiscovery {
  public:
    // The one control point of the process, started at its first search.
    static SsdpDiscovery& shared();

    ~SsdpDiscovery() override;

    std::shared_ptr<DeviceTable> deviceTable() override { return table_; }
    bool search() override;

    // libupnp's entry point; public for its C callback only.
    void handleDiscovery(int eventType, const void* event);

  private:
    SsdpDiscovery();
    bool start();  // with lock_ held
    void fetch(const std::string& udn, const std::string& location, int maxAge);
    void watchExpiry();
    void expiryMayHaveChanged();

    const std::shared_ptr<DeviceTable> table_ = std::make_shared<DeviceTable>();

    std::mutex lock_;  // guards everything below except the queue
    std::condition_variable expiryChanged_;
    bool started_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    unsigned expiryGeneration_ = 0;  // counts table changes the expiry watcher has to see
    int handle_ = -1;
    std::set<std::string> fetching_;  // UDNs whose description is on its way
    std::thread expiryWatcher_;
    OperationQueue fetchQueue_{
        OperationQueue::Leftovers::Run};  // last: drained before the members above go
};

}  // namespace lorvane
