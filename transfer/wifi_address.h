#pragma once

#include <string>

namespace lorvane {

// The address to tell clients: the first IPv4 address of a wireless interface, else of the first
// non-loopback interface that is up; empty when there is none.
std::string wifiAddress();

}  // namespace lorvane
