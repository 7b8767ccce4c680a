#pragma once

#include <optional>
#include <string>

#include "library/upnp/media_server.h"

namespace lorvane {

// `reference` resolved against `base` (RFC 3986); an absolute reference stays as it is.
std::string resolveURL(const std::string& base, const std::string& reference);

// The root device of a device description document fetched from `descriptionURL`. Nothing for
// text that is not XML or has no root device.
std::optional<MediaServer> parseDeviceDescription(const std::string& xml,
                                                  const std::string& descriptionURL);

}  // namespace lorvane
