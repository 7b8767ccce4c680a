#pragma once

#include <string>

namespace lorvane {

// What a media server's device description tells: who it is and where its ContentDirectory
// answers. URLs are absolute (resolved against URLBase, else the description's own address).
struct MediaServer {
    std::string descriptionURL;
    std::string deviceType;
    std::string friendlyName;
    std::string udn;
    std::string urlBase;  // as written in the description; may be empty
    std::string iconURL;  // the smallest icon; empty without icons
    std::string
        contentDirectoryServiceType;  // e.g. "urn:schemas-upnp-org:service:ContentDirectory:1"
    std::string contentDirectoryControlURL;  // empty when the device has no ContentDirectory
};

inline constexpr const char* kMediaServerDeviceType = "urn:schemas-upnp-org:device:MediaServer:1";

}  // namespace lorvane
