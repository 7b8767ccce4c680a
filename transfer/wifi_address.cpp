#include "transfer/wifi_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <filesystem>

namespace lorvane {

std::string wifiAddress() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return {};
    }
    std::string wireless, wired;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                  sizeof text);
        const bool isWireless = std::filesystem::exists(std::filesystem::path("/sys/class/net") /
                                                        entry->ifa_name / "wireless");
        if (isWireless && wireless.empty()) {
            wireless = text;
        } else if (wired.empty()) {
            wired = text;
        }
    }
    freeifaddrs(interfaces);
    return wireless.empty() ? wired : wireless;
}

}  // namespace lorvane
