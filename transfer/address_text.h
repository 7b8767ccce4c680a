#pragma once

#include <cstdint>
#include <string>

namespace lorvane {

// The addresses a computer on the network types to reach a transfer server, one per line:
// "• SCHEME://ADDRESS:PORT", with an IPv6 address also "• SCHEME://[ADDRESS6]:PORT", and with
// the service published also "• SCHEME://HOST.local:PORT". The transfer screens show this text
// and `lorvane serve` prints it.
std::string addressText(const std::string& scheme, const std::string& address, uint16_t port,
                        const std::string& publishedHost = {}, const std::string& address6 = {});

}  // namespace lorvane
