#pragma once

#include <memory>

#include "library/upnp/device_table.h"

namespace lorvane {

// Where the media server list gets its servers: a device table kept by someone, and a way to ask
// the network again.
class MediaServerDiscovery {
  public:
    virtual ~MediaServerDiscovery() = default;
    virtual std::shared_ptr<DeviceTable> deviceTable() = 0;
    // Sends a search; answers arrive in the table later. False when no search could be sent.
    virtual bool search() = 0;
};

}  // namespace lorvane
