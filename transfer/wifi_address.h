#pragma once

#include <string>

namespace lorvane {

// The address to tell clients: the first IPv4 address of a wireless interface, else of the first
// non-loopback interface that is up; empty when there is none.
std::string wifiAddress();

// The same for IPv6: the first global or unique-local address (not link-local, which a browser
// cannot use without naming the interface), without brackets; empty when there is none.
std::string wifiAddress6();

}  // namespace lorvane
