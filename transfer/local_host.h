#pragma once

#include <string>

namespace lorvane {

// Whether a request's Host field names this machine: an IP address of one of its interfaces
// (loopback included), "localhost", its host name, or that name under ".local" (also with the
// "-N" avahi adds when the name is taken on the network). The port, any letter case and a
// trailing dot do not matter; an absent Host (an HTTP/1.0 client) is accepted. Anything else
// is a name that a stranger's DNS server may point at this machine: a page served under it
// would count as the same site as the server ("DNS rebinding").
bool namesThisMachine(const std::string& host);

}  // namespace lorvane
