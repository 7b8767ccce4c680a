/*
 * Picks one address of the requested family by walking the host's interface list once, remembering
 * the first wireless address and a fallback. The wireless one wins wherever it stands in the list,
 * so the walk doesn't stop at the first match.
 */
#include "transfer/wifi_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <filesystem>

namespace lorvane {

namespace {

// The text of an address of `family` that clients can use; empty for any other.
std::string usableAddress(const sockaddr* address, int family) {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
        return text;
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // Unique-local addresses pass these tests, so a network without global IPv6 can still yield
    // one.
    if (IN6_IS_ADDR_LINKLOCAL(&v6) || IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_V4MAPPED(&v6) ||
        IN6_IS_ADDR_MULTICAST(&v6)) {
        return {};
    }
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return text;
}

std::string firstAddress(int family) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return {};
    }
    std::string wireless, wired;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may carry no address, so the pointer is tested before the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != family ||
            (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        const std::string text = usableAddress(entry->ifa_addr, family);
        if (text.empty()) {
            continue;
        }
        // On Linux, a "wireless" entry in the interface's sysfs folder marks it as Wi-Fi.
        const bool isWireless = std::filesystem::exists(std::filesystem::path("/sys/class/net") /
                                                        entry->ifa_name / "wireless");
        if (isWireless && wireless.empty()) {
            wireless = text;
        } else if (wired.empty()) {
            wired = text;
        }
    }
    // Both candidates are copies in strings, so the list can go before the choice is made.
    freeifaddrs(interfaces);
    return wireless.empty() ? wired : wireless;
}

}  // namespace

std::string wifiAddress() {
    return firstAddress(AF_INET);
}

std::string wifiAddress6() {
    return firstAddress(AF_INET6);
}

}  // namespace lorvane
