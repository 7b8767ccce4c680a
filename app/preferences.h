#pragma once

#include <string>
#include <vector>

#include "platform/preference_keys.h"

namespace lorvane {

// What the defaults depend on: the screen's pixel density and the kind of device. A desktop
// counts as a tablet.
struct DeviceTraits {
    double screenScale = 1.0;
    bool tablet = true;
};

// Writes the default of every key that has no value yet and saves; a value already there, even
// one equal to nothing a default would give, is left alone. Returns the keys written.
std::vector<std::string> registerDefaultPreferences(const DeviceTraits& device);

}  // namespace lorvane
