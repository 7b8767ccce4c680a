// Device descriptions, Browse answers and DIDL-Lite come from any device on the network.

#include <cmath>
#include <string>

#include "fuzz_checks.h"
#include "library/upnp/device_description.h"
#include "library/upnp/didl_lite.h"

using lorvane::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(lorvane::fuzz::bytesOf(data, size));
    auto checkObjects = [](const std::vector<lorvane::UPnPObject>& objects) {
        for (const auto& object : objects) {
            require(object.isContainer || !object.resourceURI.empty(), "items have a resource");
            require(std::isfinite(object.duration) && object.duration >= 0,
                    "durations are finite and not negative");
        }
    };
    if (const auto objects = lorvane::parseDidlLite(text, "http://192.0.2.1:8200/")) {
        checkObjects(*objects);
    }
    if (const auto response = lorvane::parseBrowseResponse(text)) {
        checkObjects(response->objects);
    }
    lorvane::parseSoapFault(text);
    lorvane::parseDeviceDescription(text, "http://192.0.2.1:8200/rootDesc.xml");
    const double seconds = lorvane::parseDuration(text);
    require(std::isfinite(seconds) && seconds >= 0, "durations are finite and not negative");
    return 0;
}
